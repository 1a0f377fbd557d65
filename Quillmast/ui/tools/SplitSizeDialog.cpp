/*
 * Lets the user pick a part size from a preset list or type one, and turns that choice into bytes
 * on request. The last entry of the list is the custom one, and choosing it unlocks the text
 * field. The dialog does no arithmetic itself: both controls are handed to PartSizeChoice when the
 * caller asks.
 */
#include "Quillmast/ui/tools/SplitSizeDialog.h"

#include "Quillmast/model/split/PartSizeChoice.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SplitSizeDialog::SplitSizeDialog(const QString& fileName, QWidget* parent)
    : QDialog(parent)
    , m_presets(new QComboBox(this))
    , m_custom(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Split File"));
    auto* layout = new QGridLayout(this);
    auto* message = new QLabel(QStringLiteral("Split “") + fileName + QStringLiteral("”"), this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setTextFormat(Qt::PlainText);
    auto* info = new QLabel(
        QStringLiteral("Maximum size of each part. Parts are written next to the original as “") + fileName
            + QStringLiteral(".001”, “.002”, … plus a “.sha256” manifest for verification."),
        this);
    // Plain text, so a file name that contains markup is shown as it is spelled.
    info->setTextFormat(Qt::PlainText);
    info->setWordWrap(true);
    for (const PartSizeChoice::Preset& preset : PartSizeChoice::presets())
        m_presets->addItem(preset.label);
    m_presets->setCurrentIndex(PartSizeChoice::defaultPreset);
    m_custom->setPlaceholderText(QStringLiteral("Size in MB"));
    // Set by hand, since the default preset is chosen before the handler below is connected.
    m_custom->setEnabled(false);
    auto* customLabel = new QLabel(QStringLiteral("Custom size:"), this);
    connect(m_presets, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The custom entry must stay last in the presets: with five entries, only index 4 enables
        // the field.
        const bool custom = index == m_presets->count() - 1;
        m_custom->setEnabled(custom);
        if (custom)
            m_custom->setFocus();
    });
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Split"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(message, 0, 0, 1, 2);
    layout->addWidget(info, 1, 0, 1, 2);
    layout->addWidget(m_presets, 2, 0, 1, 2);
    layout->addWidget(m_custom, 3, 0);
    layout->addWidget(customLabel, 3, 1);
    layout->addWidget(buttons, 4, 0, 1, 2);
    setFixedWidth(420);
}

// Read from the controls at each call, so it is meant for after the dialog was accepted. Accepting
// does not check the custom text; the caller must test the result.
qint64 SplitSizeDialog::partSize() const
{
    return PartSizeChoice::partSize(m_presets->currentIndex(), m_custom->text());
}

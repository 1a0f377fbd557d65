/*
 * Builds the progress window of a run and turns raw byte counts into a bar position and a text
 * line. The panel never closes itself when done reaches total; whoever reports progress through
 * update also decides when it goes. Cancel travels the other way, through the box shared with the
 * run.
 */
#include "Quillmast/ui/tools/SplitProgressPanel.h"

#include "Quillmast/model/transfer/CancellationBox.h"
#include "TessalCore/core/ByteCountFormatter.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

SplitProgressPanel::SplitProgressPanel(const QString& title, std::shared_ptr<CancellationBox> box,
                                       QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_box(std::move(box))
    , m_bar(new QProgressBar(this))
    , m_detail(new QLabel(this))
{
    setWindowTitle(title);
    resize(380, 110);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    QFont semibold = heading->font();
    semibold.setWeight(QFont::DemiBold);
    heading->setFont(semibold);
    // Steps of a thousandth, because QProgressBar counts in int and byte counts may not fit one.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(10);
    m_detail->setFont(mono);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_box->cancel();
        hide();
    });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_detail, 1);
    bottom->addWidget(cancel);
    layout->addWidget(heading);
    layout->addWidget(m_bar);
    layout->addLayout(bottom);
}

void SplitProgressPanel::update(qint64 done, qint64 total)
{
    // A total of 0 divides by 1 instead, and the clamp holds overshoot at a full bar. For example,
    // 3 of 4 bytes give 0.75 and bar value 750.
    const double fraction = std::clamp(double(done) / double(std::max<qint64>(total, 1)), 0.0, 1.0);
    m_bar->setValue(int(fraction * 1000));
    m_detail->setText(formatByteCount(done) + QStringLiteral(" of ") + formatByteCount(total));
}

#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;

// The font popups of the Appearance tab: the families of a list that are
// installed, the stored family kept even when it is not one of them, and
// "Other Monospace Fonts..." last, which opens the font dialog.
namespace fontfamilypopup {

inline const QString systemFamily = QStringLiteral("System");
inline const QString panelItem = QStringLiteral("showFontPanel");

const QStringList& listFamilies();
const QStringList& terminalFamilies();

QComboBox* make(const QStringList& families, const QString& key, const QString& stored,
                const std::function<bool(const QString&)>& isInstalled);
// Selects family, adding it above the separator when the popup lacks it.
void select(QComboBox* box, const QString& family);
// The font the dialog opens on for a stored family.
QFont panelFont(const QString& family, double size);

}  // namespace fontfamilypopup

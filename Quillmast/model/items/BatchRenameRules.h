#pragma once

#include <QList>
#include <QString>

#include <optional>

// The rename rules, in the order of the mode menu.
enum class BatchRenameMode { findReplace, addPrefixSuffix, numbering, changeCase };
enum class CaseChangeMode { lowercase, uppercase, titleCase, sentenceCase };
enum class NumberPosition { beforeName, afterName, replaceName };

QString toRaw(BatchRenameMode mode);
std::optional<BatchRenameMode> batchRenameModeFromRaw(const QString& raw);
QList<BatchRenameMode> allBatchRenameModes();
QString toRaw(CaseChangeMode mode);
std::optional<CaseChangeMode> caseChangeModeFromRaw(const QString& raw);
QList<CaseChangeMode> allCaseChangeModes();

// What the batch rename window's controls hold.
struct BatchRenameOptions
{
    BatchRenameMode mode = BatchRenameMode::findReplace;
    QString find;
    QString replacement;
    QString prefix;
    QString suffix;
    QString startText = QStringLiteral("1");
    QString digitsText = QStringLiteral("2");
    NumberPosition position = NumberPosition::beforeName;
    CaseChangeMode caseMode = CaseChangeMode::lowercase;
};

// A name's last extension: the text after its last "." when that "." is
// neither the first nor the last character.
struct NameParts
{
    QString base;
    QString ext;

    static NameParts of(const QString& name);
};

// The new names of a batch rename. Case mappings are Unicode's, free of the
// user's locale; bytes that are not UTF-8 (the path codec's lone surrogates)
// pass every rule unchanged.
namespace BatchRenameRules {

// The new name of the item at index (zero-based) of the batch.
QString newName(const QString& name, int index, const BatchRenameOptions& options);
// The start and digit fields as read: unreadable text gives the fallback.
qint64 readNumber(const QString& text, qint64 fallback);
// Rename is possible when the new names differ pairwise and one changes.
bool canRename(const QList<QString>& originals, const QList<QString>& renamed);

}  // namespace BatchRenameRules

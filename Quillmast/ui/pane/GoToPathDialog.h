#pragma once

#include <QDialog>

#include <memory>
#include <optional>

class PathAutoCompleteTextField;
class TessalProvider;

// "Go to Path": asks for a folder of the pane, with Tab completion from
// the pane's provider. It is a sheet of the pane's window, opened without
// a nested event loop; the pane reads destination() when it was accepted.
class GoToPathDialog : public QDialog
{
    Q_OBJECT

public:
    GoToPathDialog(const QString& currentPath, std::shared_ptr<TessalProvider> provider,
                   QWidget* parent = nullptr);

    PathAutoCompleteTextField* pathField() const { return m_field; }
    // Where "Go" leads: the text trimmed, with "~" for the home folder;
    // none for a blank entry.
    std::optional<QString> destination() const;
    static std::optional<QString> destination(const QString& typed);

private:
    PathAutoCompleteTextField* m_field;
};

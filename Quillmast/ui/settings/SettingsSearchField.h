#pragma once

#include <QLineEdit>

// A field that filters what the settings show. The settings search skips
// fields of this class when it indexes a page: they are not settings.
class SettingsSearchField : public QLineEdit
{
    Q_OBJECT

public:
    explicit SettingsSearchField(const QString& placeholder, QWidget* parent = nullptr);
};

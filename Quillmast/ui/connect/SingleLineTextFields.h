#pragma once

class QWidget;

// Keeps every editable line edit below a widget to one line: a line break
// that typing, pasting or setting the text would bring in is dropped, so a
// host or a path copied with its line end stays usable. Read-only fields
// and labels are left as they are, and so are fields added afterwards.
namespace SingleLineTextFields {

void apply(QWidget* root);

}  // namespace SingleLineTextFields

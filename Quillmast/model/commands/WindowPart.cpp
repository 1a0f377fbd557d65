/*
 * Does nothing by default, so a subclass can override one hook without the other.
 */
#include "Quillmast/model/commands/WindowPart.h"

void WindowPart::registerOn(CommandRegistry&) { }

void WindowPart::addOpenersTo(ToolEntryPoints&) { }

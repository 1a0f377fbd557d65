#pragma once

class QThreadPool;

// The threads plug-ins' requests and shell commands run on, apart from the
// pool that lists panes: a plug-in holding every thread here with commands
// that wait for minutes never slows a listing. Sized for waiting work, not
// for the CPU count, since each running command holds one thread.
namespace PluginWorkPool {

QThreadPool& pool();
// Waits until no plug-in work runs or waits to run; false when some still
// does after milliseconds.
bool waitForDone(int milliseconds);

}  // namespace PluginWorkPool

#pragma once

// Ends every process below this one. This process is a child subreaper, so
// a descendant whose parent has ended is still found among its children.
class DescendantReaper
{
public:
    // Stops each descendant before listing its children, so none can start
    // another behind the walk or reap one (freeing its pid for reuse), then
    // kills them all; repeats until no child, live or ended, is left.
    static void killAll();
    // Collects every ended child without waiting.
    static void reapEnded();

private:
    static bool stopAndKillTree();
};

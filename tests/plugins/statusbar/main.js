// Holds "statusBar": makes items of every shape and counts their clicks in
// `clicks`; the test changes, removes and clicks them through `items`.
const clicks = (globalThis.clicks = []);
const items = (globalThis.items = {
    blank: quill.statusBar.create({}),
    none: quill.statusBar.create(),
    iconOnly: quill.statusBar.create({ icon: "folder" }),
    both: quill.statusBar.create({ title: "Build Status", icon: "folder" }),
    unknownIcon: quill.statusBar.create({ title: "Sync", icon: "no-such-symbol" }),
    nullOptions: quill.statusBar.create({ title: null, icon: undefined }),
});
quill.statusBar.onClick(items.both, () => clicks.push("first"));
quill.statusBar.onClick(items.both, () => clicks.push("second"));
quill.statusBar.onClick(items.iconOnly, () => {
    clicks.push("icon");
    quill.statusBar.remove(items.iconOnly);
});
quill.statusBar.onClick(items.blank, () => clicks.push("blank"));
quill.statusBar.onClick(items.unknownIcon, () => { throw new Error("boom"); });

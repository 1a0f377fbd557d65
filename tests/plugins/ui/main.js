// Calls every quill.ui function and reports what each returned or answered.
const r = {};

async function run() {
    r.notify = String(quill.ui.notify());
    quill.ui.notify({ title: 42, message: "done" });
    r.pickFirst = await quill.ui.showQuickPick(["alpha", "beta"]);
    r.pickCancelled = await quill.ui.showQuickPick(["alpha", "beta"]);
    r.pickNotArray = await quill.ui.showQuickPick({ items: ["x"] });
    r.input = await quill.ui.showInputBox({ title: "Name", message: 5, value: "start", secure: true, placeholder: "your name" });
    r.inputCancelled = await quill.ui.showInputBox();
    r.confirmed = await quill.ui.confirm({ message: "Sure?", confirmTitle: 7, destructive: true });
    r.confirmCancelled = await quill.ui.confirm({ title: "Delete", confirmTitle: "Delete" });
    r.report = String(quill.ui.showReport({ text: "report text" }));
    r.table = String(quill.ui.showTable({ title: "Sizes", columns: ["a", 2], rows: [[1, null, "s"], "bare"] }));
    Promise.reject("RESULT " + JSON.stringify(r));
}
run();

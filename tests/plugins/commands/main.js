// Registers handlers for its commands, context-menu items and events, and
// keeps what each was called with in storage under "log" as JSON.
const log = [];
function record(what, args) {
    log.push({ what: what, count: args.length, first: args.length > 0 && args[0] !== undefined ? args[0] : null,
        undefinedFirst: args.length > 0 && args[0] === undefined });
    quill.storage.set("log", JSON.stringify(log));
}
for (const id of ["test.commands.zip", "test.commands.lower", "test.commands.named"])
    quill.commands.register(id, function () { record(id, Array.from(arguments)); });
quill.commands.register("test.commands.later", function () { record("replaced", Array.from(arguments)); });
quill.commands.register("test.commands.later", function () { record("test.commands.later", Array.from(arguments)); });
quill.commands.register("test.commands.ping", function () { record("ping", Array.from(arguments)); });
for (const id of ["test.commands.any", "test.commands.md", "test.commands.files", "test.commands.one", "convert"])
    quill.contextMenu.register(id, function () { record(id, Array.from(arguments)); });
quill.contextMenu.register("test.commands.undeclared", function () { record("undeclared", Array.from(arguments)); });
quill.commands.register("test.commands.throws", function () { throw new Error("handler failed"); });

function twice(path) { record("twice", [path]); }
quill.events.on("fileOpen", function (path) { throw new Error("listener failed"); });
quill.events.on("fileOpen", function (path) { record("fileOpen", [path]); });
quill.events.on("directoryOpen", function (path) { record("directoryOpen", [path]); });
quill.events.on("twice", twice);
quill.events.on("twice", twice);
quill.events.on("removed", twice);
quill.events.on("removed", twice);
quill.events.off("removed", twice);
quill.events.on("bare", function () { record("bare", Array.from(arguments)); });
quill.commands.register("test.commands.emit", function () {
    quill.events.emit("twice", "p");
    quill.events.emit("removed", "p");
    quill.events.emit("bare");
    quill.commands.execute("test.commands.missing");
});

exports.activate = () => { quill.fs.watch("~/work", () => { for (;;) {} }); };

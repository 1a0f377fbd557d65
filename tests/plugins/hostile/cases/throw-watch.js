exports.activate = () => { quill.fs.watch("~/work", () => { throw new Error("thrown in a watch"); }); };

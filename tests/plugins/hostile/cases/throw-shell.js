const thrower = () => { throw new Error("thrown in a shell callback"); };
exports.activate = () => { quill.shell.exec("exit 0").then(thrower, thrower); };

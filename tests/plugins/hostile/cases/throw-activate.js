exports.activate = () => { throw new Error("thrown in activate"); };

Promise.resolve().then(() => { throw new Error("thrown in a reaction"); });

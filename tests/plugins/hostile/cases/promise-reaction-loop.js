Promise.resolve().then(() => { for (;;) {} });

(async () => { for (;;) await {}; })();

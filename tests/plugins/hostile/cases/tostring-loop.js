console.log({ toString() { for (;;) {} } });

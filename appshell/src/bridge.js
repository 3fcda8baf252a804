// Injected into the top frame before any page script: the page's bridge to the program.
(() => {
  const names = __NAMES__;
  if (window[names.bridge]) return;
  const handler = window.webkit.messageHandlers[names.handler];
  // Every frame can reach the message handler, but only this top-frame script knows the key.
  const key = __KEY__;
  const callbacks = new Map();
  let nextId = 1;

  const transformCallback = (callback, once = false) => {
    const id = nextId++;
    callbacks.set(id, { callback, once });
    return id;
  };
  const unregisterCallback = (id) => void callbacks.delete(id);

  // Arguments cross as JSON text, which the engine makes in one pass and the program reads as such, and
  // so do the answers. A function or a Symbol, which JSON would silently leave out, refuses the call
  // before anything is sent.
  const refuseUncarried = (_, value) => {
    if (typeof value === "function") throw "the command's arguments hold a function, which cannot cross to the program";
    if (typeof value === "symbol") throw "the command's arguments hold a Symbol, which cannot cross to the program";
    return value;
  };

  // Calls go to the program together: those made in one turn of the page in one message, whose reply
  // brings every answer ready by then, whichever message its call came in. While calls wait for their
  // answers, one message stays with the program to bring them: the newest, those before it come back at
  // once, with no answers when none are ready. A busy page so makes a few messages a turn, not two for
  // each call.
  // This page's own name: a page being replaced may still send a message or two after its successor began.
  const page = crypto.randomUUID();
  const unanswered = new Map();
  let nextCall = 1;
  let outbox = [];
  let flushDue = false;
  let waiting = 0;
  // A message closes before a call would take it past MESSAGE_BYTES of UTF-8, far under the program's cap of
  // 64 MiB: the program reads each message's text in one piece on its main loop, which must not stall. A call
  // larger than that goes in a message of its own, and is refused alone if it is too large by itself.
  const MESSAGE_BYTES = 1 << 20;
  let outboxBytes = 0;

  // JSON.stringify writes half of a surrogate pair (text cut by UTF-16 units: a title, a chat line) as an
  // escape such as "\ud83d", which no UTF-8 text can hold and the program cannot read. Each becomes U+FFFD,
  // as String.prototype.toWellFormed does; whole pairs are written as themselves, never as escapes. Escaped
  // backslashes are matched too, so that "\\ud83d" (a backslash, then text) is left as it is.
  const LONE_SURROGATE = /\\(\\|ud[89a-f][0-9a-f]{2})/g;
  const wellFormed = (text) =>
    text.includes("\\ud")
      ? text.replace(LONE_SURROGATE, (match, escape) => (escape === "\\" ? match : "\\ufffd"))
      : text;

  // The length in UTF-8 of well-formed text, which is what the program counts.
  const ASCII = /^[\x00-\x7f]*$/;
  const utf8Bytes = (text) => {
    if (ASCII.test(text)) return text.length;
    let bytes = 0;
    for (let i = 0; i < text.length; i++) {
      const unit = text.charCodeAt(i);
      // A surrogate is half of a pair, whose four bytes its two halves share.
      bytes += unit < 0x80 ? 1 : unit < 0x800 || (unit >= 0xd800 && unit <= 0xdfff) ? 2 : 3;
    }
    return bytes;
  };

  const settle = (id, envelope) => {
    const call = unanswered.get(id);
    if (!call) return;
    unanswered.delete(id);
    if (envelope && envelope.ok === true) call.resolve(envelope.value);
    else call.reject(envelope && typeof envelope.error === "string" ? envelope.error : "no answer from the program");
  };

  // An answer too large for one reply comes in parts of its text, the last marked, in the replies that follow.
  const parts = new Map();
  const receive = (id, envelope) => {
    if (typeof envelope?.part !== "string") return settle(id, envelope);
    const text = (parts.get(id) ?? "") + envelope.part;
    if (envelope.end !== true) return void parts.set(id, text);
    parts.delete(id);
    settle(id, JSON.parse(text));
  };

  const listen = () => {
    if (unanswered.size > 0 && waiting === 0 && !flushDue) send([]);
  };

  const send = (calls) => {
    waiting++;
    const text = calls.map((call) => call.text).join(",");
    handler.postMessage(`{"key":${JSON.stringify(key)},"page":"${page}","calls":[${text}]}`).then(
      (answers) => {
        waiting--;
        for (const [id, envelope] of JSON.parse(answers)) receive(id, envelope);
        listen();
      },
      (error) => {
        waiting--;
        const text = String(error?.message ?? error);
        // A message without calls that is refused would be refused again: the program is gone for this page.
        const refused = calls.length > 0 ? calls.map((call) => call.id) : [...unanswered.keys()];
        for (const id of refused) settle(id, { ok: false, error: text });
        if (calls.length > 0) listen();
      },
    );
  };

  const sendOutbox = () => {
    const calls = outbox;
    outbox = [];
    outboxBytes = 0;
    if (calls.length > 0) send(calls);
  };

  const flush = () => {
    flushDue = false;
    sendOutbox();
  };

  // Not an async function, which would wrap the answer in a promise of its own: a refusal rejects instead.
  const invoke = (cmd, args = {}) => {
    const id = nextCall++;
    let text;
    try {
      text = wellFormed(JSON.stringify({ id, cmd, args }, refuseUncarried));
    } catch (error) {
      return Promise.reject(error);
    }
    const answered = new Promise((resolve, reject) => unanswered.set(id, { resolve, reject }));
    const bytes = utf8Bytes(text);
    // With the comma before it.
    if (outboxBytes + bytes + 1 > MESSAGE_BYTES) sendOutbox();
    if (bytes >= MESSAGE_BYTES) {
      send([{ id, text }]);
    } else {
      outbox.push({ id, text });
      outboxBytes += bytes + 1;
      if (!flushDue) {
        flushDue = true;
        queueMicrotask(flush);
      }
    }
    return answered;
  };

  // Native code calls this with the payload as JSON text, never spliced into script source.
  const deliver = (id, payload) => {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.callback(JSON.parse(payload));
  };

  const fixed = (value) => ({ value, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(
    window,
    names.bridge,
    fixed(
      Object.freeze({
        invoke,
        transformCallback,
        unregisterCallback,
        services: Object.freeze(__SERVICES__),
      }),
    ),
  );
  Object.defineProperty(window, names.deliver, fixed(deliver));

  // Drag regions: a primary press directly on a marked element, then a move, moves the window; a double
  // press toggles maximized. The shell knows which window sent the command. The move starts only once the
  // pointer moves, since the window manager takes the pointer for the move and the second press of a
  // double press would never reach the page.
  let pressed = false;
  document.addEventListener(
    "mousedown",
    (event) => {
      const target = event.target;
      if (event.button !== 0 || !(target instanceof Element) || !target.hasAttribute("data-drag-region")) return;
      event.preventDefault();
      pressed = event.detail === 1;
      if (event.detail === 2) invoke("plugin:window|internal_toggle_maximize").catch(() => {});
    },
    true,
  );
  document.addEventListener(
    "mousemove",
    (event) => {
      if (!pressed || (event.buttons & 1) === 0) return;
      pressed = false;
      invoke("plugin:window|start_dragging").catch(() => {});
    },
    true,
  );
  document.addEventListener("mouseup", () => void (pressed = false), true);
})();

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
  // A call larger than this goes in a message of its own, so that no message grows past what one call may.
  const ALONE_BYTES = 1 << 20;

  const settle = (id, envelope) => {
    const call = unanswered.get(id);
    if (!call) return;
    unanswered.delete(id);
    if (envelope && envelope.ok === true) call.resolve(envelope.value);
    else call.reject(envelope && typeof envelope.error === "string" ? envelope.error : "no answer from the program");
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
        for (const [id, envelope] of JSON.parse(answers)) settle(id, envelope);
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

  const flush = () => {
    flushDue = false;
    const calls = outbox;
    outbox = [];
    if (calls.length > 0) send(calls);
  };

  const invoke = async (cmd, args = {}) => {
    const id = nextCall++;
    const text = JSON.stringify({ id, cmd, args }, refuseUncarried);
    const answered = new Promise((resolve, reject) => unanswered.set(id, { resolve, reject }));
    if (text.length > ALONE_BYTES) {
      flush();
      send([{ id, text }]);
    } else {
      outbox.push({ id, text });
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

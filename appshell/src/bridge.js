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

  const invoke = async (cmd, args = {}) => {
    const message = JSON.stringify({ key, cmd, args }, refuseUncarried);
    const answer = await handler.postMessage(message);
    const envelope = typeof answer === "string" ? JSON.parse(answer) : undefined;
    if (envelope && envelope.ok === true) return envelope.value;
    throw envelope && typeof envelope.error === "string" ? envelope.error : "no answer from the program";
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

// Injected into the top frame before any page script: the page's bridge to the program.
(() => {
  if (window.__SABLO__) return;
  const handler = window.webkit.messageHandlers.sablo;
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

  const invoke = async (cmd, args = {}) => {
    const envelope = await handler.postMessage({ key, cmd, args });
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
  Object.defineProperty(window, "__SABLO__", fixed(Object.freeze({
    invoke,
    transformCallback,
    unregisterCallback,
    services: Object.freeze(__SERVICES__),
  })));
  Object.defineProperty(window, "__SABLO_DELIVER__", fixed(deliver));

  // Drag regions: a primary press directly on a marked element moves the window; a double press
  // toggles maximized. Presses on the element's children are theirs.
  document.addEventListener("mousedown", (event) => {
    const target = event.target;
    if (event.button !== 0 || !(target instanceof Element) || !target.hasAttribute("data-drag-region")) return;
    event.preventDefault();
    const command = event.detail === 2 ? "internal_toggle_maximize" : "start_dragging";
    invoke(`plugin:window|${command}`, { label: "main" }).catch(() => {});
  }, true);
})();

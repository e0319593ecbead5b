// Passes on the page's uncaught script errors, in every frame, while the layer shows them. It
// runs in a script world of the layer's own, so that pages can neither see it nor speak on its
// channel: from the start of each document while errors are shown, and in the document shown
// when showing them is turned on. A world costs each document a few milliseconds, so the layer
// leaves it out while errors are not shown.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.keshie) return;
  const channel = handlers.keshie;
  // Once per document: this world's globals are its own.
  if (window.keshieErrorsWatched) return;
  window.keshieErrorsWatched = true;

  window.addEventListener('error', (event) => {
    if (!(event instanceof ErrorEvent)) return;
    channel.postMessage({
      kind: 'error',
      top: window.top === window,
      message: String(event.message),
      source: String(event.filename || document.URL),
      line: event.lineno | 0,
    });
  });
})();

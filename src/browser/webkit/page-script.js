// Runs in every frame's document, in a script world of the browser layer's own, from the start
// of the document. It tells the layer when the document has been parsed and when its window
// has loaded, and passes on the page's uncaught script errors. The top frame's reports carry
// what the layer keeps of the document, so that its reads are synchronous.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.keshie) return;
  const channel = handlers.keshie;
  const isTop = window === window.top;

  // Index in parent.frames at each level, from the top down; empty for the top frame.
  function FramePath() {
    const path = [];
    for (let w = window; w !== w.parent; w = w.parent) {
      const siblings = w.parent.frames;
      let index = 0;
      while (index < siblings.length && siblings[index] !== w) ++index;
      path.unshift(index);
    }
    return path;
  }

  const documentId = Math.random().toString(36).slice(2) + ':' + performance.timeOrigin;
  // The body markup last sent; a report leaves it out while it is unchanged, since bodies can
  // be large. After a report, the document is watched for its first change: until one comes,
  // the next report need not write the body out again to find it unchanged.
  let sentBody = null;
  let changed = true;
  const watcher = new MutationObserver(() => {
    changed = true;
    watcher.disconnect();
  });
  function WatchForChanges() {
    changed = false;
    watcher.observe(document, {childList: true, subtree: true, attributes: true,
                               characterData: true});
  }

  function Report(kind) {
    const message = {kind: kind, path: FramePath()};
    if (isTop) {
      message.doc = documentId;
      message.url = document.URL;
      message.title = document.title;
      message.isHtml = document instanceof HTMLDocument;
      message.frames = window.frames.length;
      const body = document.body;
      message.hasBody = !!body;
      if (!body) {
        sentBody = null;
      } else if (changed || sentBody === null) {
        const markup = body.innerHTML;
        if (markup !== sentBody) {
          message.body = markup;
          sentBody = markup;
        }
      }
      watcher.disconnect();
      WatchForChanges();
    } else {
      message.topFrames = window.top.frames.length;
    }
    channel.postMessage(message);
  }

  window.addEventListener('error', (event) => {
    if (!(event instanceof ErrorEvent)) return;
    channel.postMessage({
      kind: 'error',
      path: FramePath(),
      message: String(event.message),
      source: String(event.filename || document.URL),
      line: event.lineno | 0,
    });
  });

  // Listening for load from DOMContentLoaded on puts this report after the load handlers
  // that the page set up while it was parsed.
  function Parsed() {
    // A frame's parsed document changes nothing the layer keeps: its load report says all.
    if (isTop) Report('parsed');
    if (document.readyState === 'complete') {
      Report('load');
    } else {
      window.addEventListener('load', () => Report('load'), {once: true});
    }
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', Parsed, {once: true});
  } else {
    Parsed();
  }
})();

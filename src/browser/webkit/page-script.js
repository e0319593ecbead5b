// Runs in a script world of the browser layer's own, from the start of a document. In the top
// frame ("top") it tells the layer when the document has been parsed, when its window has
// loaded and when one of its frame elements has loaded, and passes on the page's uncaught
// script errors; its reports carry what the layer keeps of the document, so that the layer's
// reads are synchronous. Frames cost a script world of their own each, so they get this script
// ("frames": their script errors only) just while the layer shows script errors. The layer
// calls this function with the role.
((role) => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.keshie) return;
  const channel = handlers.keshie;
  const isTop = window === window.top;
  if (isTop !== (role === 'top')) return;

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
  if (!isTop) return;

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
    const message = {kind: kind, path: []};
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
    channel.postMessage(message);
  }

  // A frame element's load event comes when its document and the frames inside it have
  // loaded, first load and later navigations alike, and before the window's own load. Seen
  // from here, the frames need no script of their own; frames inside frames are not seen.
  // Captured on the document: load events of elements do not reach the window.
  document.addEventListener('load', (event) => {
    const element = event.target;
    if (!(element instanceof HTMLIFrameElement || element instanceof HTMLFrameElement)) return;
    // The element's place among the document's frame elements (not read through its window,
    // which would give the frame a script world of ours).
    let index = 0;
    for (const other of document.querySelectorAll('iframe, frame')) {
      if (other === element) break;
      ++index;
    }
    channel.postMessage({kind: 'load', path: [index], topFrames: window.frames.length});
  }, true);

  // Listening for load from DOMContentLoaded on puts this report after the load handlers
  // that the page set up while it was parsed.
  function Parsed() {
    Report('parsed');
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
})

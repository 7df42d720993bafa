// The page's half of the web build, run inside the module before the program starts:
// options from the query string, one game per browser profile, the documents directory in
// IndexedDB, sound on the first tap, the hidden input behind a phone's keyboard, web requests
// through fetch, the support page's frame, and the page's state for people and tests
// (window.orvanti).
(function () {
  'use strict';
  var state = (window.orvanti = window.orvanti || {});
  state.phase = 'loading';
  state.savesStored = 0;   // documents synced to IndexedDB after a save
  state.storeFailures = 0;
  state.firstFrameMs = null;  // performance.now() of the first frame drawn
  state.errors = [];       // the program's last lines on stderr

  function message(text) {
    var box = document.getElementById('message');
    if (!box) return;
    box.textContent = text;
    box.hidden = !text;
  }
  Module.orvantiMessage = message;

  Module.orvantiNewString = function (text) {
    var size = lengthBytesUTF8(text) + 1;
    var ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    return ptr;
  };

  Module.printErr = function (text) {
    console.error(text);
    state.errors.push(text);
    if (state.errors.length > 40) state.errors.shift();
  };

  // ?seed=3&autoplay=5&set=gameServerUrl=... are the command line's --seed=3 --autoplay=5
  // --set=gameServerUrl=...; a name without a value is a flag (?simulator).
  var args = [];
  var desktopOnly = null;
  var wholeFrames = false;
  new URLSearchParams(location.search).forEach(function (value, name) {
    // The page's own: ?redraw=whole draws every frame whole, as before the canvas kept its
    // picture (to compare the two).
    if (name === 'redraw') {
      wholeFrames = value === 'whole';
      return;
    }
    if (name === 'odds' || name === 'threads' || name === 'plot' || name === 'json')
      desktopOnly = name;
    args.push(value === '' ? '--' + name : '--' + name + '=' + value);
  });
  Module.arguments = args;

  // The canvas keeps its picture between frames, so the game redraws only what changed (see
  // window.cpp); its drawing buffer needs no depth or stencil.
  var canvas = Module.canvas;
  if (canvas && canvas.getContext) {
    var getContext = canvas.getContext;
    canvas.getContext = function (type, attributes) {
      if (String(type).indexOf('webgl') === 0) {
        attributes = Object.assign({}, attributes, { depth: false, stencil: false });
        attributes.preserveDrawingBuffer = !wholeFrames;
      }
      return getContext.call(this, type, attributes);
    };
  }

  function refuse(text, phase) {
    state.phase = phase;
    message(text);
    addRunDependency('orvanti-refused');  // never removed: the program does not start
  }

  // The documents directory lives in IndexedDB. Only one tab of a browser profile may use it,
  // as only one game may use a directory on the desktop.
  var documents = '/data';
  var storing = false, storeAgain = false, storeQueued = false;
  function store() {
    storeQueued = false;
    if (storing) {
      storeAgain = true;
      return;
    }
    storing = true;
    FS.syncfs(false, function (error) {
      storing = false;
      if (error) {
        state.storeFailures++;
        console.error('documents: could not store in IndexedDB: ' + error);
      } else {
        state.savesStored++;
      }
      if (storeAgain) {
        storeAgain = false;
        store();
      }
    });
  }
  // A save writes a file beside the old one and renames it over: the rename is the save, and
  // the saves of one turn go to IndexedDB together.
  function saved() {
    if (storeQueued) return;
    storeQueued = true;
    setTimeout(store, 0);
  }
  state.storeIdle = function () {
    return !storing && !storeAgain && !storeQueued;
  };
  function watchSaves() {
    ['rename', 'unlink', 'rmdir'].forEach(function (op) {
      var original = FS[op];
      FS[op] = function (path, other) {
        var result = original.apply(this, arguments);
        var target = op === 'rename' ? other : path;
        if (String(target).indexOf(documents + '/') === 0) saved();
        return result;
      };
    });
  }

  function withTabLock(then) {
    if (!navigator.locks) {
      console.warn('no Web Locks here: a second tab is not kept out');
      then(true);
      return;
    }
    navigator.locks.request('orvanti-documents', { ifAvailable: true }, function (lock) {
      then(!!lock);
      if (lock) return new Promise(function () {});  // held while the page lives
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    if (desktopOnly) {
      refuse('The odds tool runs on the desktop only: orvanti --odds (?' + desktopOnly +
             ' is not for the page).', 'refused');
      return;
    }
    ENV.XDG_DATA_HOME = documents;
    addRunDependency('orvanti-documents');
    withTabLock(function (ok) {
      if (!ok) {
        refuse('Orvanti is already open in another tab or window of this browser. Close it ' +
               'there, then reload this page.', 'refused');
        removeRunDependency('orvanti-documents');
        return;
      }
      FS.mkdir(documents);
      FS.mount(IDBFS, {}, documents);
      FS.syncfs(true, function (error) {
        if (error) console.error('documents: could not read IndexedDB: ' + error);
        watchSaves();
        removeRunDependency('orvanti-documents');
      });
    });
  });

  // The loop leaves main() by a throw; from here on the C stack starts below the frames that
  // must live on (see app_loop.cpp).
  var loopStack = null;
  Module.orvantiLoopStarting = function (sp) {
    loopStack = sp;
    state.phase = 'running';
  };
  Module.postRun = Module.postRun || [];
  Module.postRun.push(function () {
    if (loopStack !== null) stackRestore(loopStack);
  });
  Module.orvantiLoopEnded = function () {
    state.phase = 'ended';
    console.log('orvanti: the game has ended');
  };
  Module.onExit = function (code) {
    if (state.phase === 'refused') return;
    state.phase = 'ended';
    state.exitCode = code;
    if (code !== 0) {
      state.phase = 'failed';
      message('The game stopped: ' + (state.errors.slice(-3).join('\n') || 'code ' + code));
    }
  };
  Module.onAbort = function (what) {
    state.phase = 'failed';
    message('The game stopped: ' + what);
  };
  // The turns' cost since the last call (see app_loop.cpp): {turns, drawn, turnMs,
  // longestTurnMs, drawMs, movingFrames, movingMs, lateFrames, redrawnShare}.
  state.frames = function () {
    var at = Module._orvanti_turn_report() / 8;
    var names = ['turns', 'drawn', 'turnMs', 'longestTurnMs', 'drawMs', 'movingFrames',
                 'movingMs', 'lateFrames', 'redrawnShare'];
    var report = {};
    names.forEach(function (name, i) { report[name] = HEAPF64[at + i]; });
    return report;
  };
  state.memoryBytes = function () { return HEAPU8.length; };
  Module.orvantiFirstFrame = function () {
    if (state.firstFrameMs === null) state.firstFrameMs = performance.now();
  };

  // A hidden tab is an app in the background: one turn at once lets the game hear it and save
  // before the browser stops the animation frames.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState !== 'hidden' || state.phase !== 'running') return;
    setTimeout(function () {
      Module._orvanti_turn_now();
    }, 0);
  });

  // Browsers hold sound back until the player touches the page.
  function resumeSound() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended')
      sdl.audioContext.resume();
  }
  ['pointerup', 'touchend', 'click', 'keydown'].forEach(function (name) {
    document.addEventListener(name, resumeSound, true);
  });

  // A phone shows its keyboard for a focused input: the hidden one carries what is typed into
  // the game's text field.
  Module.orvantiShowKeyboard = function (show) {
    var input = document.getElementById('keyboard');
    if (!input) return;
    if (show) {
      input.value = '';
      input.focus({ preventScroll: true });
    } else {
      input.blur();
    }
  };
  document.addEventListener('DOMContentLoaded', function () {
    var input = document.getElementById('keyboard');
    if (!input) return;
    // Typed text reaches the game from here, not a second time through the window's keys.
    input.addEventListener('keypress', function (e) { e.stopPropagation(); });
    input.addEventListener('input', function () {
      var text = input.value;
      input.value = '';
      if (!text || state.phase !== 'running') return;
      var ptr = Module.orvantiNewString(text);
      Module._orvanti_type_text(ptr);
      _free(ptr);
    });
  });

  // Web requests (fetch_web_requests.cpp): the answer, or a network error, goes back once.
  Module.orvantiFetch = function (id, method, url, headers, body, timeoutMs, maxBytes) {
    var done = false;
    function answer(status, isError, bytes, text) {
      if (done) return;
      done = true;
      clearTimeout(timer);
      var data = bytes || new Uint8Array(0);
      var ptr = _malloc(data.length + 1);
      HEAPU8.set(data, ptr);
      var note = text ? Module.orvantiNewString(text) : 0;
      Module._orvanti_fetch_done(id, status, isError ? 1 : 0, ptr, data.length, note);
      _free(ptr);
      if (note) _free(note);
    }
    var abort = new AbortController();
    var timer = setTimeout(function () {
      abort.abort();
      answer(0, true, null, 'timed out');
    }, timeoutMs);
    var init = {
      method: method,
      headers: headers,
      signal: abort.signal,
      redirect: 'manual',
      credentials: 'omit',
      cache: 'no-store'
    };
    if (method === 'POST') init.body = body;
    fetch(url, init).then(function (response) {
      if (response.type === 'opaqueredirect') {
        answer(0, true, null, 'redirected (not followed)');
        return;
      }
      var length = Number(response.headers.get('Content-Length'));
      if (length > maxBytes) {
        abort.abort();
        answer(0, true, null, 'the answer is larger than the limit');
        return;
      }
      var reader = response.body.getReader();
      var parts = [], total = 0;
      function read() {
        return reader.read().then(function (chunk) {
          if (chunk.done) {
            var all = new Uint8Array(total), at = 0;
            parts.forEach(function (p) { all.set(p, at); at += p.length; });
            answer(response.status, false, all, null);
            return;
          }
          total += chunk.value.length;
          if (total > maxBytes) {
            abort.abort();
            answer(0, true, null, 'the answer is larger than the limit');
            return;
          }
          parts.push(chunk.value);
          return read();
        });
      }
      return read();
    }).catch(function (error) {
      answer(0, true, null, String(error && error.message || error));
    });
  };

  // The support page: an iframe over the canvas at a frame given in content units.
  var page = null, pageFrame = null;
  function placePage() {
    if (!page || !pageFrame) return;
    var box = Module.canvas.getBoundingClientRect();
    var s = Math.min(box.width / 720, box.height / 1280);
    var left = box.left + (box.width - 720 * s) / 2, top = box.top + (box.height - 1280 * s) / 2;
    page.style.left = left + pageFrame[0] * s + 'px';
    page.style.top = top + pageFrame[1] * s + 'px';
    page.style.width = pageFrame[2] * s + 'px';
    page.style.height = pageFrame[3] * s + 'px';
  }
  window.addEventListener('resize', placePage);
  Module.orvantiShowPage = function (x, y, w, h, url) {
    if (!page) {
      page = document.createElement('iframe');
      page.id = 'page';
      page.setAttribute('sandbox', 'allow-scripts allow-forms allow-popups');
      page.setAttribute('referrerpolicy', 'no-referrer');
      // The frame is sandboxed on an origin of its own, so the page cannot see where a link
      // inside it goes: each load after the first is such a navigation, at an address the
      // browser keeps from the page. Only the load of the address the game asked for is told.
      page.addEventListener('load', function () {
        if (!page || !page.src || page.dataset.loaded === page.src) return;
        page.dataset.loaded = page.src;
        var ptr = Module.orvantiNewString(page.src);
        Module._orvanti_page_loaded(ptr);
        _free(ptr);
      });
      document.body.appendChild(page);
    }
    pageFrame = [x, y, w, h];
    placePage();
    page.src = url;
  };
  Module.orvantiClosePage = function () {
    if (page) page.remove();
    page = null;
    pageFrame = null;
  };
})();

// The browser side: renders the session's screens as a stack of full-screen
// layers and sends one event at a time, with the entries changed since the
// last one. A tapped control shows at once that it was taken, until its
// answer. Taps made meanwhile wait, and are dropped when the answer closes or
// hides their control or brings a message box. A lost connection is retried
// with the same event, so the server never runs it twice. Another tab of the
// session may have moved on meanwhile: this one then takes the session's
// state and sends the tap again only where its screen still shows the same.
// The rest of a double tap never acts on what its first tap brought under
// the finger.
// Each part is a module of js/, all named here so that the browser fetches
// them at once.
import {sessionId} from './js/connection.js';      // requests, retried while the server is out of reach
import './js/busy_mask.js';                         // the mask while an event takes long
import './js/boxes.js';                             // message boxes
import './js/screens.js';                           // the stack of screens
import './js/controls.js';                          // a screen's controls
import './js/grid.js';                              // data grids: rows and the tap on one
import './js/element.js';                           // an element in one line
import './js/double_tap.js';                        // the double-tap rule: which tap is swallowed
import './js/tap_queue.js';                         // one event at a time: waiting taps, dropped taps
import './js/stale_tab.js';                         // a tab behind the session
import './js/typed_text.js';                        // typed text: sent next, kept across reloads
import {loadState} from './js/session_state.js';   // the screens drawn from the session's state

if (sessionId()) loadState();

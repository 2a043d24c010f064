// A phone keyboard with word suggestions, through the DevTools protocol: the
// word is composed letter by letter (the entry's text replaced each time),
// then committed, as Android keyboards deliver typing.
'use strict';

// Composes word into the focused entry; afterLetter() runs after each letter
// (to let an answer arrive mid-word).
async function compose(page, entry, word, afterLetter = async () => {}) {
  await entry.focus();
  const cdp = await page.context().newCDPSession(page);
  try {
    for (let i = 1; i <= word.length; ++i) {
      const text = word.slice(0, i);
      await cdp.send('Input.imeSetComposition', {text, selectionStart: i, selectionEnd: i});
      await afterLetter(text);
    }
    await cdp.send('Input.insertText', {text: word});
  } finally {
    await cdp.detach();
  }
}

module.exports = {compose};

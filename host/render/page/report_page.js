'use strict';
// The page's filter: narrows the summary rows and the item sections to those whose title,
// source or contents hold the typed text (or match it as a regular expression, with or
// without case), and highlights each match in the contents; in the "only matching lines"
// mode it shows of each item just those lines, with a few lines around each. The contents
// are searched in slices of a few milliseconds so a large report never freezes the page; a
// new query stops the search of the one before.
(function () {
  const kMaxHighlights = 10000;
  const kSliceMs = 12;
  const kContextLines = 2;
  const data = JSON.parse(document.getElementById('qz-data').textContent);
  const box = document.getElementById('qz-filter');
  const input = document.getElementById('qz-query');
  const status = document.getElementById('qz-status');
  const mode = document.getElementById('qz-mode');
  const matchCase = document.getElementById('qz-case');
  const regexp = document.getElementById('qz-regexp');
  // The lines shown in the lines mode and not yet hidden again: each search hides them first,
  // so a search stopped part way leaves none behind for the next.
  const shownLines = [];
  const rows = Array.from(document.querySelectorAll('#qz-summary tbody tr'));
  const sections = Array.from(document.querySelectorAll('section.item'));
  const highlight = window.CSS && CSS.highlights && window.Highlight ? new Highlight() : null;
  if (highlight) CSS.highlights.set('qz-match', highlight);
  let job = 0;
  let timer = 0;
  // The next slice runs as a task of its own, after the page has had its turn to draw and
  // to take input (a message, unlike a timer, is not held back by the timer clamp).
  const slices = new MessageChannel();
  let nextSlice = null;
  slices.port1.onmessage = () => {
    const search = nextSlice;
    nextSlice = null;
    if (search) step(search);
  };

  box.hidden = false;
  // The lowest level shown: the style sheet hides the other lines of items that have levels.
  const level = document.getElementById('qz-level');
  if (level) level.addEventListener('change', () => { document.body.dataset.level = level.value; });
  input.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(start, 150);
  });
  for (const control of [mode, matchCase, regexp]) {
    if (control) control.addEventListener('change', start);
  }

  // The item's blocks of lines, found without walking its lines: a slice then costs the
  // same whatever the size of the item it is in.
  function blocksOf(item) {
    const log = sections[item].querySelector('.log');
    return log ? log.children : [];
  }

  function escapeRegExp(text) {
    return text.replace(/[\\^$.*+?()[\]{}|\/-]/g, '\\$&');
  }

  // A typed space finds the no-break spaces too: a locale's dates put a narrow one (U+202F)
  // before AM and PM, which looks like a space and is typed as one.
  function spacesMatchNoBreakSpaces(pattern) {
    return pattern.replace(/ /g, '[ \u00a0\u202f]');
  }

  function show(item, shown) {
    rows[item].hidden = !shown;
    sections[item].hidden = !shown;
  }

  function tell(text, state) {
    status.textContent = text;
    status.dataset.state = state;
  }

  // The query as a pattern: the typed text itself, or with the regular-expression choice the
  // browser's own syntax; nothing, with the reason shown, for a pattern it refuses.
  function patternOf(query) {
    const flags = matchCase && matchCase.checked ? 'g' : 'gi';
    if (!(regexp && regexp.checked)) {
      return new RegExp(spacesMatchNoBreakSpaces(escapeRegExp(query)), flags);
    }
    try {
      return new RegExp(query, flags);
    } catch (error) {
      input.setAttribute('aria-invalid', 'true');
      tell('Bad pattern: ' + error.message, 'error');
      return null;
    }
  }

  function start() {
    const id = ++job;
    if (highlight) highlight.clear();
    input.removeAttribute('aria-invalid');
    const query = input.value;
    const lines = mode && mode.value === 'lines';
    if (query === '') {
      sections.forEach((_, item) => show(item, true));
      delete document.body.dataset.mode;
      tell('', 'idle');
      return;
    }
    const pattern = patternOf(query);
    if (!pattern) return;
    tell('Searching\u2026', 'busy');
    if (lines) document.body.dataset.mode = 'lines';
    else delete document.body.dataset.mode;
    step({id, pattern, lines, cleared: false, item: 0, block: 0, matches: 0, itemMatches: 0,
          itemsShown: 0, highlighted: 0, recent: [], after: 0});
  }

  function step(search) {
    if (search.id !== job) return;
    const deadline = performance.now() + kSliceMs;
    // The lines shown by the searches before are hidden again first, a slice at a time.
    while (!search.cleared && shownLines.length > 0) {
      shownLines.pop().classList.remove('qz-in');
      if (shownLines.length % 1024 === 0 && performance.now() > deadline) {
        nextSlice = search;
        slices.port2.postMessage(null);
        return;
      }
    }
    search.cleared = true;
    while (search.item < sections.length) {
      const blocks = blocksOf(search.item);
      while (search.block < blocks.length) {
        for (const line of blocks[search.block++].children) matchLine(search, line);
        if (performance.now() > deadline) {
          nextSlice = search;
          slices.port2.postMessage(null);
          return;
        }
      }
      finishItem(search);
    }
    tell(outcome(search), 'done');
  }

  function holds(pattern, text) {
    pattern.lastIndex = 0;
    return pattern.test(text);
  }

  function finishItem(search) {
    const item = data.items[search.item];
    const shown = search.itemMatches > 0 || holds(search.pattern, item.title) ||
        holds(search.pattern, item.source);
    if (shown) search.itemsShown++;
    show(search.item, shown);
    search.item++;
    search.block = 0;
    search.itemMatches = 0;
    search.recent = [];
    search.after = 0;
  }

  // In the lines mode: a line shown, once, and its block of lines, which is left out of the
  // layout altogether while none of its lines shows.
  function showLine(line) {
    if (line.classList.contains('qz-in')) return;
    line.classList.add('qz-in');
    shownLines.push(line);
    const block = line.parentElement;
    if (block && !block.classList.contains('qz-in')) {
      block.classList.add('qz-in');
      shownLines.push(block);
    }
  }

  function matchLine(search, line) {
    const text = line.textContent;
    const pattern = search.pattern;
    pattern.lastIndex = 0;
    let found = false;
    for (let match; (match = pattern.exec(text)) !== null;) {
      // A pattern that matches the empty text finds nothing to show there: step past it.
      if (match[0].length === 0) {
        pattern.lastIndex++;
        continue;
      }
      found = true;
      search.matches++;
      search.itemMatches++;
      if (highlight && search.highlighted < kMaxHighlights) {
        const range = rangeIn(line, match.index, match.index + match[0].length);
        if (range) {
          highlight.add(range);
          search.highlighted++;
        }
      }
    }
    if (!search.lines) return;
    // The lines before a match come from those just passed, the lines after it as they come.
    if (found) {
      for (const before of search.recent) showLine(before);
      search.recent = [];
      showLine(line);
      search.after = kContextLines;
    } else if (search.after > 0) {
      search.after--;
      showLine(line);
    } else {
      search.recent.push(line);
      if (search.recent.length > kContextLines) search.recent.shift();
    }
  }

  // The range of characters [begin, end) of the line's text, which may span several text
  // nodes (a control character or the truncation marker sits in its own span).
  function rangeIn(line, begin, end) {
    const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    let offset = 0;
    let started = false;
    for (let node; (node = walker.nextNode()) !== null; offset += node.data.length) {
      const length = node.data.length;
      if (!started && begin < offset + length) {
        range.setStart(node, begin - offset);
        started = true;
      }
      if (started && end <= offset + length) {
        range.setEnd(node, end - offset);
        return range;
      }
    }
    return null;
  }

  function outcome(search) {
    const matches = search.matches === 1 ? '1 match' : search.matches + ' matches';
    let text = matches + ' in the contents; ' + search.itemsShown + ' of ' + sections.length +
        ' items shown';
    if (search.matches > search.highlighted) {
      text += ' (the first ' + search.highlighted + ' matches highlighted)';
    }
    return text;
  }
})();

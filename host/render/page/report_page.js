'use strict';
// The page's filter: narrows the summary rows and the item sections to those whose title,
// source or contents hold the typed text, and highlights each match in the contents. The
// contents are searched in slices of a few milliseconds so a large report never freezes
// the page; a new query stops the search of the one before.
(function () {
  const kMaxHighlights = 10000;
  const kSliceMs = 12;
  const data = JSON.parse(document.getElementById('qz-data').textContent);
  const box = document.getElementById('qz-filter');
  const input = document.getElementById('qz-query');
  const status = document.getElementById('qz-status');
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

  function start() {
    const id = ++job;
    if (highlight) highlight.clear();
    const query = input.value;
    if (query === '') {
      sections.forEach((_, item) => show(item, true));
      tell('', 'idle');
      return;
    }
    tell('Searching\u2026', 'busy');
    step({id, pattern: new RegExp(spacesMatchNoBreakSpaces(escapeRegExp(query)), 'gi'), item: 0,
          block: 0, matches: 0,
          itemMatches: 0, itemsShown: 0, highlighted: 0});
  }

  function step(search) {
    if (search.id !== job) return;
    const deadline = performance.now() + kSliceMs;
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
  }

  function matchLine(search, line) {
    const text = line.textContent;
    const pattern = search.pattern;
    pattern.lastIndex = 0;
    for (let match; (match = pattern.exec(text)) !== null;) {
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

'use strict';
// The index's filter: narrows the rows to those whose cells hold the typed text, ignoring
// case and taken literally. Without scripting the box stays hidden and every row is shown.
(function () {
  const box = document.getElementById('qz-filter');
  const input = document.getElementById('qz-query');
  const status = document.getElementById('qz-status');
  const rows = Array.from(document.querySelectorAll('#qz-fleet tbody tr'));
  const texts = rows.map(row => row.textContent.toLowerCase());
  box.hidden = false;
  function apply() {
    const query = input.value.toLowerCase();
    let shown = 0;
    rows.forEach((row, i) => {
      row.hidden = query !== '' && !texts[i].includes(query);
      if (!row.hidden) ++shown;
    });
    status.textContent = query === '' ? '' : shown + ' of ' + rows.length + ' rows';
    status.dataset.state = query === '' ? 'idle' : 'done';
  }
  input.addEventListener('input', apply);
  apply();
})();

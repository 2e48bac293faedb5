// The node menu, built from the map: the node's "rmbmenu" names a menu,
// whose entries name items with their texts and icons; item "0" is a
// separator. What an item does is known by the ids of the built-in items
// every map starts with; an item another module added runs a command of
// the host application, which this page cannot run.
(function () {
  'use strict';
  const DM = window.DesignMap;
  const el = DM.el;

  // changes: the entry changes the map (refused while it is read-only);
  // server: the entry needs the design map server (not in an exported page).
  const ACTIONS = {
    '1': { kind: 'past', server: true },
    '2': { kind: 'branch', changes: true, server: true },
    '3': { kind: 'comments' },
    '4': { kind: 'allcomments' },
    '5': { kind: 'point', changes: true, server: true },
    '6': { kind: 'open', server: true },
    '7': { kind: 'properties' },
  };

  const ICONS = {
    past: 'M1,8C4,3 12,3 15,8C12,13 4,13 1,8ZM8,5.5A2.5,2.5 0 1,0 8,10.5A2.5,2.5 0 1,0 8,5.5Z',
    branch: 'M4,2V14M4,10C4,6 12,7 12,3M12,3V2',
    comments: 'M2,3H14V11H7L4,14V11H2Z',
    allcomments: 'M1,2H11V8H6L3,11V8H1ZM13,5H15V12H13V14L11,12H7',
    point: 'M8,1L15,8L8,15L1,8Z',
    open: 'M3,13L4,9L11,2L14,5L7,12ZM10,3L13,6',
    properties: 'M2,4H14M2,8H14M2,12H10',
    external: 'M3,3H13V13H3ZM6,8H10M8,6V10',
  };

  let current = null; // {node, entries}

  function menu() {
    return DM.byId('dm-menu');
  }

  function icon(kind, file) {
    const s = DM.svg('svg', { class: 'dm-icon', width: 16, height: 16, viewBox: '0 0 16 16', 'aria-hidden': 'true' },
      DM.svg('path', { d: ICONS[kind] || ICONS.external }));
    return el('span', { class: 'dm-icon-box', dataset: { icon: file || '' } }, s);
  }

  // Why an entry cannot be chosen now, or null.
  function blocked(entry, action, node) {
    if (entry.external) return 'Runs a command of the host application, which this page cannot run.';
    if (!action) return 'This page does not know this entry.';
    if (action.server && DM.state.source.mode !== 'served') return 'Needs the design map server; this is an exported page.';
    if (action.changes) {
      const reason = DM.changeBlockedReason();
      if (reason) return reason;
    }
    const selected = DM.state.selected;
    if (selected.size > 1 && selected.has(node.id) && selected.size > entry.maxnodes) {
      return 'Applies to at most ' + entry.maxnodes + ' selected node' + (entry.maxnodes === 1 ? '' : 's') + '.';
    }
    return null;
  }

  // An exported page offers only the entries that need no server; the
  // separators left at an end or next to each other go too.
  function visibleEntries(node) {
    const all = DM.menuEntries(DM.state.model, node);
    const exported = DM.state.source.mode !== 'served';
    const kept = all.filter((e) => e.separator || !(exported && (e.external || !ACTIONS[e.id] || ACTIONS[e.id].server)));
    if (!exported) return kept;
    return kept.filter((e, i) => !e.separator || (i > 0 && i < kept.length - 1 && !kept[i - 1].separator));
  }

  DM.openMenu = function (nodeId, clientX, clientY) {
    const model = DM.state.model;
    const node = model.byId.get(nodeId);
    if (!node) return;
    const box = DM.clear(menu());
    box.appendChild(el('div', { class: 'dm-menu-head' }, '#' + node.id + ' ' + DM.shorten(node.name, 32)));
    const reasons = new Set();
    const entries = visibleEntries(node);
    for (const entry of entries) {
      if (entry.separator) {
        box.appendChild(el('div', { class: 'dm-menu-separator', role: 'separator', dataset: { item: entry.id } }));
        continue;
      }
      const action = entry.external ? null : ACTIONS[entry.id];
      const why = blocked(entry, action, node);
      const button = el('button', {
        type: 'button', role: 'menuitem', class: 'dm-menu-item', dataset: { item: entry.id },
        disabled: !!why, 'aria-disabled': why ? 'true' : 'false', title: why || entry.text,
      }, [icon(entry.external ? 'external' : action ? action.kind : 'external', entry.icon),
        el('span', { class: 'dm-menu-text' }, entry.text)]);
      if (why) {
        button.appendChild(el('span', { class: 'dm-menu-why' }, why));
        if (action && action.changes) reasons.add(why);
      } else {
        button.addEventListener('click', () => {
          DM.closeMenu();
          run(action.kind, node);
        });
      }
      box.appendChild(button);
    }
    if (DM.state.selected.size >= 2) {
      box.appendChild(el('div', { class: 'dm-menu-separator', role: 'separator' }));
      const compare = el('button', { type: 'button', role: 'menuitem', class: 'dm-menu-item dm-menu-compare' },
        [icon('properties', ''), el('span', { class: 'dm-menu-text' }, 'Compare the ' + DM.state.selected.size + ' selected')]);
      compare.addEventListener('click', () => { DM.closeMenu(); DM.showCompare(); });
      box.appendChild(compare);
    }
    for (const why of reasons) box.appendChild(el('p', { class: 'dm-menu-note' }, why));
    current = { node };
    box.hidden = false;
    // Kept inside the window.
    const r = box.getBoundingClientRect();
    const x = Math.min(clientX, window.innerWidth - r.width - 4);
    const y = Math.min(clientY, window.innerHeight - r.height - 4);
    box.style.left = Math.max(4, x) + 'px';
    box.style.top = Math.max(4, y) + 'px';
    const first = box.querySelector('.dm-menu-item:not([disabled])');
    if (first) first.focus();
  };

  DM.closeMenu = function () {
    if (!current) return;
    current = null;
    menu().hidden = true;
    DM.clear(menu());
  };

  DM.menuOpen = function () {
    return current !== null;
  };

  DM.menuKey = function (event) {
    const items = Array.from(menu().querySelectorAll('.dm-menu-item:not([disabled])'));
    const at = items.indexOf(document.activeElement);
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (!items.length) return;
      const step = event.key === 'ArrowDown' ? 1 : -1;
      items[(at + step + items.length) % items.length].focus();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      DM.closeMenu();
    }
  };

  async function run(kind, node) {
    const live = node.live;
    switch (kind) {
      case 'comments':
        DM.showNode(node.id, true);
        return;
      case 'allcomments':
        DM.showAllComments();
        return;
      case 'point': {
        const values = await DM.askForm('Create a design point',
          'Freezes #' + node.id + ' \u201c' + node.name + '\u201d as it is now; the live state goes on below it.',
          [{ name: 'title', label: 'Title', required: true },
            { name: 'description', label: 'Description', kind: 'textarea' }], 'Create design point');
        if (values) grown(await DM.actGrowing({ action: 'point', node: node.id, title: values.title, description: values.description }));
        return;
      }
      case 'branch': {
        const intro = live
          ? 'A copy of the product that goes on by itself, from the current state of #' + node.id + '.'
          : 'A copy of the product that goes on by itself, from design point #' + node.id + ' \u201c' + node.name + '\u201d.';
        const values = await DM.askForm('Create a design branch', intro,
          [{ name: 'name', label: 'Name', required: true },
            { name: 'description', label: 'Description', kind: 'textarea' }], 'Create design branch');
        if (values) {
          grown(await DM.actGrowing({ action: 'branch', node: node.id, name: values.name, description: values.description, current: live }));
        }
        return;
      }
      case 'open': {
        const answer = await DM.act({ action: 'open', node: node.id });
        if (answer.ok) DM.fitSoon();
        return;
      }
      case 'past': {
        const values = await DM.askForm('View a past state',
          'Writes the 3D shape that #' + node.id + ' \u201c' + node.name + '\u201d records to the scratch folder.',
          [{ name: 'format', label: 'Format', kind: 'select', value: 'stl', options: [['stl', 'STL'], ['obj', 'OBJ']] }],
          'Open');
        if (!values) return;
        const answer = await DM.act({ action: 'past', node: node.id, format: values.format }, true);
        if (answer.ok) await DM.showSheet('Past state of #' + node.id, answer.message || '', answer.file ? [['File', answer.file]] : []);
        return;
      }
      case 'properties':
        await properties(node);
        return;
      default:
    }
  }

  // After a design point or branch, the newest node comes into view.
  function grown(added) {
    if (added.length) DM.revealNode(added[added.length - 1]);
  }

  function flatten(object, prefix, rows) {
    for (const key of Object.keys(object)) {
      const value = object[key];
      const label = prefix ? prefix + '.' + key : key;
      if (value && typeof value === 'object' && !Array.isArray(value)) flatten(value, label, rows);
      else rows.push([label, typeof value === 'string' ? value : JSON.stringify(value)]);
    }
    return rows;
  }

  async function properties(node) {
    let rows;
    let intro = '';
    if (DM.state.source.mode === 'served') {
      const answer = await DM.act({ action: 'properties', node: node.id }, true);
      if (!answer.ok) return;
      rows = answer.node && typeof answer.node === 'object' ? flatten(answer.node, '', []) : [];
      intro = answer.message || '';
    } else {
      rows = flatten(node.record, '', []);
      if (node.props) flatten(node.props, 'properties', rows);
    }
    await DM.showSheet('Properties of #' + node.id, intro, rows);
  }
})();

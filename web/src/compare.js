// Compares the selected nodes side by side: picture, title, kind, author,
// dates, description and comments, one column per node, in map order.
(function () {
  'use strict';
  const DM = window.DesignMap;
  const el = DM.el;

  function view() {
    return DM.byId('dm-compare-view');
  }

  function column(node) {
    const facts = [
      ['State', DM.kindText(node) + (node.deleted ? ', deleted' : '')],
      ['Created by', node.createdby || '\u2014'],
      ['Created', DM.formatDate(node.createddate) || '\u2014'],
      ['Changed by', node.modifiedby || '\u2014'],
      ['Changed', DM.formatDate(node.modifieddate) || '\u2014'],
      ['Description', node.desc || '\u2014'],
      ['Product', node.productid || '\u2014'],
    ];
    const comments = el('ul', { class: 'dm-comments' }, node.comments.map((c) => el('li', { class: 'dm-comment' }, [
      el('div', { class: 'dm-comment-head' }, [
        DM.avatar(c.author),
        el('span', { class: 'dm-comment-author' }, c.author ? c.author.name || c.author.login : 'unknown author'),
        el('span', { class: 'dm-comment-date' }, DM.formatDate(c.when)),
      ]),
      el('p', { class: 'dm-comment-text' }, c.text),
    ])));
    if (!node.comments.length) comments.appendChild(el('li', { class: 'dm-none' }, 'No comments.'));
    return el('article', { class: 'dm-compare-column', dataset: { id: node.id } }, [
      el('h3', { class: 'dm-compare-title' }, node.name || '(no title)'),
      el('p', { class: 'dm-panel-kind' }, '#' + node.id),
      DM.nodePicture(node, 'dm-compare-shot'),
      el('dl', { class: 'dm-facts' }, facts.flatMap(([label, value]) => [el('dt', null, label), el('dd', null, value)])),
      el('h4', null, 'Comments (' + node.comments.length + ')'),
      comments,
    ]);
  }

  DM.showCompare = function () {
    const model = DM.state.model;
    const nodes = model.nodes.filter((n) => DM.state.selected.has(n.id));
    if (nodes.length < 2) return;
    const box = DM.clear(view());
    const close = el('button', { type: 'button', class: 'dm-button dm-close', title: 'Close (Esc)' }, '\u00d7');
    close.addEventListener('click', DM.closeCompare);
    box.appendChild(el('header', { class: 'dm-compare-head' }, [
      el('h2', null, 'Comparing ' + nodes.length + ' states'), close,
    ]));
    box.appendChild(el('div', { class: 'dm-compare-columns' }, nodes.map(column)));
    box.hidden = false;
    close.focus();
  };

  DM.refreshCompare = function () {
    if (view().hidden) return;
    const still = DM.state.model.nodes.filter((n) => DM.state.selected.has(n.id));
    if (still.length < 2) DM.closeCompare();
    else DM.showCompare();
  };

  DM.closeCompare = function () {
    view().hidden = true;
    DM.clear(view());
  };

  DM.compareOpen = function () {
    return !view().hidden;
  };
})();

// The side panel: one node with its data and comments (add, and edit the
// user's own), or every comment of the map. It is drawn again from each
// new map, so it follows changes like the drawing does.
(function () {
  'use strict';
  const DM = window.DesignMap;
  const el = DM.el;

  let shown = null; // {kind: 'node', id} | {kind: 'all'}
  let editing = null; // comment id being edited

  function panel() {
    return DM.byId('dm-panel');
  }

  DM.nodePicture = function (node, cls) {
    const url = DM.pictureUrl(node.imageurl);
    const box = el('div', { class: 'dm-shot ' + (cls || '') });
    if (url) box.appendChild(el('img', { src: url, alt: 'picture of ' + node.name }));
    else box.appendChild(el('span', { class: 'dm-shot-none' }, 'no picture'));
    return box;
  };

  function commentView(comment, node, withNode) {
    const state = DM.state;
    const author = comment.author;
    const own = author && state.user && author.login === state.user.login;
    const head = el('div', { class: 'dm-comment-head' }, [
      DM.avatar(author),
      el('span', { class: 'dm-comment-author' }, author ? author.name || author.login : 'unknown author'),
      el('span', { class: 'dm-comment-date' }, DM.formatDate(comment.when)),
    ]);
    const item = el('li', { class: 'dm-comment', dataset: { comment: comment.id } }, head);
    if (withNode && node) {
      const link = el('button', { type: 'button', class: 'dm-link-button' }, '#' + node.id + ' ' + node.name);
      link.addEventListener('click', () => DM.showNode(node.id, true));
      item.appendChild(el('div', { class: 'dm-comment-node' }, link));
    }
    if (editing === comment.id) {
      const area = el('textarea', { class: 'dm-comment-input', rows: 3, 'aria-label': 'comment text' });
      area.value = comment.text;
      const save = el('button', { type: 'button', class: 'dm-button dm-primary' }, 'Save');
      const cancel = el('button', { type: 'button', class: 'dm-button' }, 'Cancel');
      save.addEventListener('click', async () => {
        const text = area.value.trim();
        if (!text) return;
        save.disabled = true;
        const answer = await DM.act({ action: 'editcomment', comment: comment.id, text });
        if (!answer.ok) {
          save.disabled = false;
          return;
        }
        editing = null;
        DM.refreshPanel();
      });
      cancel.addEventListener('click', () => { editing = null; DM.refreshPanel(); });
      item.appendChild(area);
      item.appendChild(el('div', { class: 'dm-form-buttons' }, [cancel, save]));
      setTimeout(() => area.focus(), 0);
    } else {
      item.appendChild(el('p', { class: 'dm-comment-text' }, comment.text));
      if (comment.editeddate) item.appendChild(el('p', { class: 'dm-comment-edited' }, 'edited ' + DM.formatDate(comment.editeddate)));
      if (own && DM.canChange()) {
        const edit = el('button', { type: 'button', class: 'dm-button dm-small dm-comment-edit' }, 'Edit');
        edit.addEventListener('click', () => { editing = comment.id; DM.refreshPanel(); });
        item.appendChild(edit);
      }
    }
    return item;
  }

  function addCommentForm(node) {
    const area = el('textarea', { class: 'dm-comment-input', rows: 3, 'aria-label': 'new comment', placeholder: 'Write a comment' });
    const add = el('button', { type: 'button', class: 'dm-button dm-primary dm-comment-add' }, 'Add comment');
    const box = el('div', { class: 'dm-comment-form' }, [area, el('div', { class: 'dm-form-buttons' }, add)]);
    const reason = DM.changeBlockedReason();
    if (reason) {
      area.disabled = true;
      add.disabled = true;
      add.title = reason;
      box.appendChild(el('p', { class: 'dm-why' }, reason));
    }
    add.addEventListener('click', async () => {
      const text = area.value.trim();
      if (!text) return;
      add.disabled = true;
      const answer = await DM.act({ action: 'comment', node: node.id, text });
      if (!answer.ok) {
        add.disabled = false;
        return;
      }
      area.value = '';
      DM.refreshPanel();
      const fresh = panel().querySelector('.dm-comment-form textarea');
      if (fresh) fresh.value = '';
    });
    return box;
  }

  function closeButton() {
    const b = el('button', { type: 'button', class: 'dm-button dm-close', title: 'Close (Esc)' }, '\u00d7');
    b.addEventListener('click', DM.closePanel);
    return b;
  }

  function row(label, value) {
    return value ? [el('dt', null, label), el('dd', null, value)] : [];
  }

  function drawNode(node, focusComments) {
    const p = DM.clear(panel());
    p.appendChild(closeButton());
    p.appendChild(el('h2', { class: 'dm-panel-title' }, node.name || '(no title)'));
    p.appendChild(el('p', { class: 'dm-panel-kind' }, '#' + node.id + ' \u00b7 ' + DM.kindText(node) +
      (node.deleted ? ' \u00b7 deleted' : '')));
    p.appendChild(DM.nodePicture(node, 'dm-panel-shot'));
    p.appendChild(el('dl', { class: 'dm-facts' }, [
      row('Description', node.desc),
      row('Created by', node.createdby),
      row('Created', DM.formatDate(node.createddate)),
      row('Changed by', node.modifiedby),
      row('Changed', DM.formatDate(node.modifieddate)),
      row('Product', node.productid),
      row('Status', node.status && node.status !== 'none' ? node.status : ''),
    ]));
    const heading = el('h3', { class: 'dm-comments-title', tabindex: '-1' }, 'Comments (' + node.comments.length + ')');
    p.appendChild(heading);
    const list = el('ul', { class: 'dm-comments' }, node.comments.map((c) => commentView(c, node, false)));
    if (!node.comments.length) list.appendChild(el('li', { class: 'dm-none' }, 'No comments yet.'));
    p.appendChild(list);
    if (DM.state.source.mode === 'served') p.appendChild(addCommentForm(node));
    if (focusComments) heading.focus();
  }

  function drawAll() {
    const model = DM.state.model;
    const p = DM.clear(panel());
    p.appendChild(closeButton());
    p.appendChild(el('h2', { class: 'dm-panel-title' }, 'All comments (' + model.comments.length + ')'));
    const list = el('ul', { class: 'dm-comments' },
      model.comments.map((c) => commentView(c, model.byId.get(c.node), true)));
    if (!model.comments.length) list.appendChild(el('li', { class: 'dm-none' }, 'No comments yet.'));
    p.appendChild(list);
  }

  DM.showNode = function (id, focusComments) {
    const node = DM.state.model.byId.get(id);
    if (!node) return;
    if (!shown || shown.kind !== 'node' || shown.id !== id) editing = null;
    shown = { kind: 'node', id };
    panel().hidden = false;
    drawNode(node, focusComments);
  };

  DM.showAllComments = function () {
    shown = { kind: 'all' };
    editing = null;
    panel().hidden = false;
    drawAll();
  };

  // Drawn again from a new map; what the user is typing stays.
  DM.refreshPanel = function () {
    if (!shown) return;
    const drafts = Array.from(panel().querySelectorAll('textarea'), (t) => t.value);
    if (shown.kind === 'all') {
      drawAll();
    } else {
      const node = DM.state.model.byId.get(shown.id);
      if (!node) return DM.closePanel();
      drawNode(node, false);
    }
    const areas = panel().querySelectorAll('textarea');
    if (areas.length === drafts.length) areas.forEach((t, i) => { if (!t.disabled) t.value = drafts[i]; });
  };

  DM.closePanel = function () {
    shown = null;
    editing = null;
    panel().hidden = true;
    DM.clear(panel());
  };

  DM.panelBusy = function () {
    return editing !== null;
  };
})();

// Starts the page: finds where the map comes from, draws it, and wires the
// pointer and keyboard. A new map (after an action, or one another user
// stored) is drawn in place: the view keeps its pan and zoom, the
// selection and the open panel follow.
(function () {
  'use strict';
  const DM = window.DesignMap;
  const byId = DM.byId;

  const state = (DM.state = {
    source: null,
    model: null,
    layout: null,
    mapText: '',
    stamp: null,
    user: null,
    readonly: false,
    selected: new Set(),
    groups: new Map(),
    draws: 0,
  });

  let viewport = null;
  const lazy = new DM.LazyPictures();
  let noticeTimer = null;

  DM.changeBlockedReason = function () {
    if (!state.source || state.source.mode !== 'served') return 'This is an exported page: it shows the design map and changes nothing.';
    if (state.readonly) {
      return 'The design map is read-only: another user holds it while changing it. Try again when they are done.';
    }
    return null;
  };

  DM.canChange = function () {
    return DM.changeBlockedReason() === null;
  };

  function notice(text, failed) {
    const box = byId('dm-notice');
    clearTimeout(noticeTimer);
    if (!text) {
      box.hidden = true;
      return;
    }
    box.textContent = text;
    box.classList.toggle('dm-failed', !!failed);
    box.hidden = false;
    if (!failed) noticeTimer = setTimeout(() => { box.hidden = true; }, 6000);
  }
  DM.notice = notice;

  // Sends an action; says what happened unless quiet and it went well.
  DM.act = async function (body, quiet) {
    let answer;
    try {
      answer = await state.source.action(body);
    } catch (error) {
      answer = { ok: false, message: 'The design map server cannot be reached: ' + error.message };
    }
    if (!answer.ok) notice(answer.message || 'The server refused the action.', true);
    else if (!quiet && answer.message) notice(answer.message, false);
    return answer;
  };

  // Sends an action that may add nodes; gives the ids of those it added.
  DM.actGrowing = async function (body) {
    const before = new Set(state.model.byId.keys());
    const answer = await DM.act(body);
    return answer.ok ? Array.from(state.model.byId.keys()).filter((id) => !before.has(id)) : [];
  };

  // Pans so that a node is in view, when it is not.
  DM.revealNode = function (id) {
    const pos = state.layout && state.layout.positions.get(id);
    if (!pos) return;
    const r = viewport.visibleRect();
    const w = DM.CARD.width / 2, h = DM.CARD.height / 2;
    const inside = pos.x - w >= r.x && pos.x + w <= r.x + r.width && pos.y - h >= r.y && pos.y + h <= r.y + r.height;
    if (!inside) viewport.centreOn(pos.x, pos.y);
  };

  DM.fitSoon = function () {
    if (viewport && state.layout) viewport.fit(state.layout.bounds);
  };

  function updateSelection() {
    for (const id of Array.from(state.selected)) if (!state.model.byId.has(id)) state.selected.delete(id);
    for (const [id, g] of state.groups) g.classList.toggle('dm-selected', state.selected.has(id));
    const n = state.selected.size;
    byId('dm-selection').textContent = n ? n + ' selected' : '';
    const compare = byId('dm-compare');
    compare.disabled = n < 2;
  }

  function toggle(id) {
    if (state.selected.has(id)) state.selected.delete(id);
    else state.selected.add(id);
    updateSelection();
  }

  function header(model) {
    const live = model.nodes.find((n) => n.live) || model.nodes[0];
    byId('dm-title').textContent = live ? 'Design map \u00b7 ' + live.name : 'Design map';
    document.title = live ? live.name + ' \u2013 design map' : 'Design map';
    const c = model.counts;
    byId('dm-counts').textContent = c.nodes + ' nodes \u00b7 ' + c.live + ' live \u00b7 ' + c.points +
      ' design points \u00b7 ' + c.comments + ' comments';
    const error = byId('dm-error');
    error.textContent = model.settings.error;
    error.hidden = !model.settings.error;
    const readonly = byId('dm-readonly');
    const why = state.source.mode === 'served' && state.readonly ? DM.changeBlockedReason() : '';
    readonly.textContent = why || '';
    readonly.hidden = !why;
    const user = byId('dm-user');
    DM.clear(user);
    if (state.user && (state.user.name || state.user.login)) {
      user.appendChild(DM.avatar(state.user));
      user.appendChild(document.createTextNode(state.user.name || state.user.login));
    }
  }

  function show(answer, first) {
    DM.mark('received');
    const model = DM.parseMap(answer.map);
    DM.mark('parsed');
    state.mapText = answer.map;
    state.stamp = answer.stamp === undefined ? state.stamp : answer.stamp;
    if (answer.user !== undefined) state.user = answer.user;
    state.readonly = answer.readonly === true || model.settings.readonly;
    state.model = model;
    const layout = DM.layout(model);
    state.layout = layout;
    DM.mark('laid-out');
    const drawn = DM.draw(model, layout, byId('dm-links'), byId('dm-nodes'));
    state.groups = drawn.groups;
    state.draws++;
    document.body.dataset.draws = String(state.draws);
    document.body.dataset.stamp = state.stamp === null ? '' : String(state.stamp);
    DM.mark('drawn');
    header(model);
    updateSelection();
    byId('dm-loading').hidden = true;
    if (first) viewport.fit(layout.bounds);
    else viewport.bounds = layout.bounds;
    lazy.reset(drawn.pictures);
    viewport.apply();
    if (!first) {
      DM.closeMenu();
      DM.refreshPanel();
      DM.refreshCompare();
    }
  }

  function nodeOf(target) {
    const g = target && target.closest ? target.closest('.dm-node') : null;
    return g ? g.dataset.id : null;
  }

  function wire() {
    const map = byId('dm-map');
    map.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      const id = nodeOf(event.target);
      if (id) DM.openMenu(id, event.clientX, event.clientY);
      else DM.closeMenu();
    });
    map.addEventListener('click', (event) => {
      if (viewport.moved) {
        viewport.moved = false;
        return;
      }
      DM.closeMenu();
      const id = nodeOf(event.target);
      if (!id) {
        if (!event.ctrlKey && !event.shiftKey && !event.metaKey && state.selected.size) {
          state.selected.clear();
          updateSelection();
        }
        return;
      }
      if (event.target.closest('.dm-check') || event.ctrlKey || event.shiftKey || event.metaKey) {
        toggle(id);
        return;
      }
      state.selected.clear();
      state.selected.add(id);
      updateSelection();
      DM.showNode(id, false);
    });
    document.addEventListener('pointerdown', (event) => {
      if (DM.menuOpen() && !byId('dm-menu').contains(event.target)) DM.closeMenu();
    }, true);
    document.addEventListener('keydown', (event) => {
      if (DM.menuOpen()) return DM.menuKey(event);
      if (DM.dialogOpen()) return;
      if (event.key === 'Escape') {
        if (DM.compareOpen()) DM.closeCompare();
        else DM.closePanel();
        return;
      }
      const tag = event.target && event.target.tagName;
      if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return;
      if (DM.compareOpen()) return;
      viewport.key(event);
    });
    byId('dm-zoom-in').addEventListener('click', () => viewport.zoomCentre(1.25));
    byId('dm-zoom-out').addEventListener('click', () => viewport.zoomCentre(0.8));
    byId('dm-zoom-fit').addEventListener('click', () => viewport.fit());
    byId('dm-compare').addEventListener('click', () => DM.showCompare());
    byId('dm-all-comments').addEventListener('click', () => DM.showAllComments());
  }

  async function boot() {
    DM.mark('start');
    viewport = new DM.Viewport(byId('dm-map'), byId('dm-viewport'), (rect) => lazy.show(rect));
    DM.viewport = viewport;
    DM.drawLegend(byId('dm-legend'));
    wire();
    let source;
    let answer;
    try {
      source = DM.makeSource();
      state.source = source;
      document.body.classList.add('dm-mode-' + source.mode);
      answer = await source.load();
      show(answer, true);
    } catch (error) {
      byId('dm-loading').textContent = 'The design map cannot be shown: ' + error.message;
      document.body.dataset.state = 'failed';
      return;
    }
    // The first frame with the map in it has been painted once a task
    // queued from inside that frame runs.
    requestAnimationFrame(() => setTimeout(() => {
      DM.mark('first-paint');
      document.body.dataset.state = 'ready';
    }, 0));
    source.onMap = (fresh) => {
      try {
        show(fresh, false);
      } catch (error) {
        notice('The new design map cannot be shown: ' + error.message, true);
      }
    };
    source.onProblem = (problem) => {
      if (problem) notice(problem, true);
    };
    source.startPolling();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', boot);
  else boot();
})();

// Draws a laid out map as SVG: one group per node (card, picture, name,
// the badges that tell a live state, a design point and a branch start
// apart, the deleted mark), one path per connection, styled by its type.
(function () {
  'use strict';
  const DM = window.DesignMap;
  const svg = DM.svg;

  const KNOWN_LINKS = new Set(['iteration', 'branch']);

  function linkPath(layout, from, to) {
    const W = DM.CARD.width / 2, H = DM.CARD.height / 2;
    let x1 = from.x, y1 = from.y, x2 = to.x, y2 = to.y;
    if (layout.across) {
      const sign = x2 >= x1 ? 1 : -1;
      x1 += sign * W; x2 -= sign * W;
      const mx = (x1 + x2) / 2;
      return 'M' + x1 + ',' + y1 + 'C' + mx + ',' + y1 + ' ' + mx + ',' + y2 + ' ' + x2 + ',' + y2;
    }
    const sign = y2 >= y1 ? 1 : -1;
    y1 += sign * H; y2 -= sign * H;
    const my = (y1 + y2) / 2;
    return 'M' + x1 + ',' + y1 + 'C' + x1 + ',' + my + ' ' + x2 + ',' + my + ' ' + x2 + ',' + y2;
  }

  function badge(cls, x, y, label, title) {
    return svg('g', { class: 'dm-badge ' + cls, transform: 'translate(' + x + ',' + y + ')' }, [
      svg('title', null, title),
      svg('rect', { x: 0, y: 0, width: label.length * 7.5 + 12, height: 16, rx: 8 }),
      svg('text', { x: 6, y: 12 }, label),
    ]);
  }

  function nodeGroup(node, pos) {
    const W = DM.CARD.width, H = DM.CARD.height, P = DM.CARD.picture;
    const classes = ['dm-node', node.live ? 'dm-live' : 'dm-point'];
    if (node.branchStart) classes.push('dm-branch-start');
    if (node.deleted) classes.push('dm-deleted');
    const g = svg('g', {
      class: classes.join(' '),
      transform: 'translate(' + pos.x + ',' + pos.y + ')',
      dataset: { id: node.id, kind: node.live ? 'live' : 'point', picture: 'none' },
    });
    const tip = [node.name, '#' + node.id + ' \u00b7 ' + DM.kindText(node)];
    if (node.deleted) tip.push('deleted: its product is gone');
    if (node.desc && node.desc !== node.name) tip.push(node.desc);
    g.appendChild(svg('title', null, tip.join('\n')));
    if (node.branchStart) {
      g.appendChild(svg('rect', { class: 'dm-branch-ring', x: -W / 2 - 6, y: -H / 2 - 6, width: W + 12, height: H + 12, rx: node.live ? 22 : 7 }));
    }
    g.appendChild(svg('rect', { class: 'dm-card', x: -W / 2, y: -H / 2, width: W, height: H, rx: node.live ? 18 : 3 }));
    g.appendChild(svg('rect', {
      class: 'dm-picture-frame', x: -P.width / 2, y: -H / 2 + 8, width: P.width, height: P.height,
    }));
    const image = svg('image', {
      class: 'dm-picture', x: -P.width / 2, y: -H / 2 + 8, width: P.width, height: P.height,
      preserveAspectRatio: 'xMidYMid meet',
    });
    g.appendChild(image);
    g.appendChild(svg('text', { class: 'dm-name', x: 0, y: H / 2 - 26 }, DM.shorten(node.name, 20)));
    const who = node.createdby ? ' \u00b7 ' + DM.shorten(node.createdby, 14) : '';
    g.appendChild(svg('text', { class: 'dm-meta', x: 0, y: H / 2 - 10 }, '#' + node.id + who));

    if (node.live) {
      g.appendChild(badge('dm-badge-live', -W / 2 + 4, -H / 2 - 8, 'LIVE', 'live state: the product as it is now'));
    } else {
      g.appendChild(svg('path', {
        class: 'dm-point-mark', d: 'M' + (-W / 2 + 12) + ',' + (-H / 2 - 9) + 'l9,9l-9,9l-9,-9z',
      }, svg('title', null, 'design point: a frozen state')));
    }
    if (node.branchStart) {
      g.appendChild(badge('dm-badge-branch', W / 2 - 70, -H / 2 - 8, 'BRANCH', 'start of a design branch'));
    }
    if (node.comments.length) {
      g.appendChild(badge('dm-badge-comments', W / 2 - 36, H / 2 - 52, String(node.comments.length),
        node.comments.length + (node.comments.length === 1 ? ' comment' : ' comments')));
    }
    if (node.deleted) {
      g.appendChild(badge('dm-badge-deleted', -32, -H / 2 + 44, 'DELETED', 'its product is gone'));
    }
    const check = svg('g', { class: 'dm-check', transform: 'translate(' + (W / 2 - 20) + ',' + (-H / 2 + 12) + ')' }, [
      svg('title', null, 'select to compare'),
      svg('rect', { width: 14, height: 14, rx: 3 }),
      svg('path', { class: 'dm-check-tick', d: 'M3,7l3,3l5,-6' }),
    ]);
    g.appendChild(check);
    return { g, image };
  }

  // Replaces the drawing; returns the node groups by id and what the
  // lazy picture loader needs.
  DM.draw = function (model, layout, linksLayer, nodesLayer) {
    const linkFragment = document.createDocumentFragment();
    for (const c of model.connections) {
      const from = layout.positions.get(c.src), to = layout.positions.get(c.trg);
      if (!from || !to || c.src === c.trg) continue;
      const target = model.byId.get(c.trg);
      const tree = target && target.incoming === c && target.parent && target.parent.id === c.src;
      const type = KNOWN_LINKS.has(c.type) ? c.type : 'other';
      linkFragment.appendChild(svg('path', {
        class: 'dm-link dm-link-' + type + (tree ? '' : ' dm-link-extra'),
        d: linkPath(layout, from, to),
        dataset: { src: c.src, trg: c.trg, type: c.type },
      }));
    }
    const nodeFragment = document.createDocumentFragment();
    const groups = new Map();
    const pictures = [];
    for (const node of model.nodes) {
      const pos = layout.positions.get(node.id);
      if (!pos) continue;
      const { g, image } = nodeGroup(node, pos);
      groups.set(node.id, g);
      const url = DM.pictureUrl(node.imageurl);
      if (!url) g.dataset.picture = 'missing';
      pictures.push({ x: pos.x, y: pos.y, image, group: g, url });
      nodeFragment.appendChild(g);
    }
    DM.clear(linksLayer).appendChild(linkFragment);
    DM.clear(nodesLayer).appendChild(nodeFragment);
    return { groups, pictures };
  };

  // The legend, drawn from the same shapes as the map.
  DM.drawLegend = function (box) {
    DM.clear(box);
    const sample = (cls, draw, label) => {
      const s = svg('svg', { class: 'dm-legend-sample ' + cls, width: 34, height: 20, viewBox: '0 0 34 20' }, draw);
      return DM.el('span', { class: 'dm-legend-entry' }, [s, label]);
    };
    box.appendChild(sample('dm-live', [svg('rect', { class: 'dm-card', x: 2, y: 2, width: 30, height: 16, rx: 7 })], 'live state'));
    box.appendChild(sample('dm-point', [
      svg('rect', { class: 'dm-card', x: 2, y: 2, width: 30, height: 16, rx: 1 }),
      svg('path', { class: 'dm-point-mark', d: 'M10,3l7,7l-7,7l-7,-7z' }),
    ], 'design point'));
    box.appendChild(sample('dm-branch-start', [svg('rect', { class: 'dm-branch-ring', x: 2, y: 2, width: 30, height: 16, rx: 5 }),
      svg('rect', { class: 'dm-card', x: 6, y: 5, width: 22, height: 10, rx: 2 })], 'branch start'));
    box.appendChild(sample('dm-deleted', [svg('rect', { class: 'dm-card', x: 2, y: 2, width: 30, height: 16, rx: 4 }),
      svg('path', { class: 'dm-strike', d: 'M4,10h26' })], 'deleted'));
    box.appendChild(sample('', [svg('path', { class: 'dm-link dm-link-iteration', d: 'M2,10h30' })], 'iteration'));
    box.appendChild(sample('', [svg('path', { class: 'dm-link dm-link-branch', d: 'M2,10h30' })], 'branch'));
  };
})();

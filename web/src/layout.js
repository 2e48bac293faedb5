// Places the nodes. The map is a forest: every root hangs below one
// virtual root, laid out with d3-hierarchy's tree (or cluster) layout,
// which is linear in the number of nodes; the virtual root is not drawn.
// "direction" says where the map grows to, "treetype" which layout.
(function () {
  'use strict';
  const DM = window.DesignMap;

  DM.CARD = { width: 150, height: 150, picture: { width: 132, height: 99 } };
  const GAP = { breadth: 24, depth: 70 };

  // Children lists from the parent links. A parent chain that loops (a map
  // text not grown by the system) is cut at the node where the walk from
  // the roots first fails to reach it, so every node is placed once.
  function forest(model) {
    const children = new Map();
    for (const node of model.nodes) children.set(node.id, []);
    const roots = [];
    for (const node of model.nodes) {
      if (node.parent) children.get(node.parent.id).push(node);
      else roots.push(node);
    }
    const placed = new Set();
    const walk = (root) => {
      const stack = [root];
      while (stack.length) {
        const node = stack.pop();
        if (placed.has(node.id)) continue;
        placed.add(node.id);
        for (const child of children.get(node.id)) stack.push(child);
      }
    };
    for (const root of roots) walk(root);
    if (placed.size < model.nodes.length) {
      for (const node of model.nodes) {
        if (placed.has(node.id)) continue;
        if (node.parent) {
          const siblings = children.get(node.parent.id);
          siblings.splice(siblings.indexOf(node), 1);
        }
        roots.push(node);
        walk(node);
      }
    }
    return { children, roots };
  }

  DM.layout = function (model) {
    const { children, roots } = forest(model);
    const asked = model.settings.direction.toLowerCase();
    const direction = ['south', 'north', 'east', 'west'].includes(asked) ? asked : 'south';
    const across = direction === 'east' || direction === 'west';
    // Breadth runs across the growth direction, depth along it.
    const breadth = (across ? DM.CARD.height : DM.CARD.width) + GAP.breadth;
    const depth = (across ? DM.CARD.width : DM.CARD.height) + GAP.depth;

    const top = { id: null, children: roots };
    const hierarchy = d3.hierarchy(top, (d) => (d === top ? d.children : children.get(d.id)));
    const kind = model.settings.treetype.toLowerCase();
    const layout = (kind === 'cluster' || kind === 'dendrogram' ? d3.cluster() : d3.tree())
      .nodeSize([breadth, depth])
      .separation((a, b) => (a.parent === b.parent ? 1 : 1.25));
    layout(hierarchy);

    const place = {
      south: (b, d) => [b, d],
      north: (b, d) => [b, -d],
      east: (b, d) => [d, b],
      west: (b, d) => [-d, b],
    }[direction];

    const positions = new Map();
    let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    hierarchy.each((h) => {
      if (h.data === top) return;
      const [x, y] = place(h.x, h.y - depth);
      positions.set(h.data.id, { x, y });
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    });
    if (!positions.size) minX = minY = maxX = maxY = 0;
    const halfW = DM.CARD.width / 2, halfH = DM.CARD.height / 2;
    return {
      direction,
      across,
      positions,
      bounds: { x: minX - halfW, y: minY - halfH, width: maxX - minX + 2 * halfW, height: maxY - minY + 2 * halfH },
    };
  };
})();

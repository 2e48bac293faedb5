// Map texts made to measure for the page's tests and the first-paint
// benchmark, with the sections and record members the system writes.
const MENU_ITEMS = [
  { id: '0', text: 'Separator', icon: 'DovUiPDMViewReadOnly.png' },
  ...[['1', 'View Read-Only'], ['2', 'Create Design Branch'], ['3', 'Comments'], ['4', 'All Comments'],
    ['5', 'Create Design Point'], ['6', 'Open for Editing'], ['7', 'Properties']]
    .map(([id, text]) => ({ id, text, icon: 'icon' + id + '.png', externalcommand: 'no', maxnodes: '1' })),
];

export function node(id, fields = {}) {
  return {
    id, on: 'y', name: 'State ' + id, imageurl: 'p.png', rmbmenu: '2', type: 'nonleaf', desc: '', createdby: 'Ada Lovelace',
    createddate: '1798082579', modifiedby: '', modifieddate: '', status: 'none', ...fields,
  };
}

export function connection(id, src, trg, type = 'iteration') {
  return { id: String(id), on: 'y', src, trg, type };
}

// A map of the given nodes and connections; leaves get the leaf menu.
export function mapOf(nodes, connections, settings = {}, extra = {}) {
  const sources = new Set(connections.map((c) => c.src));
  for (const n of nodes) {
    const leaf = !sources.has(n.id);
    n.type = leaf ? 'leaf' : 'nonleaf';
    n.rmbmenu = leaf ? '1' : '2';
  }
  return {
    settings: {
      format: '2', refresh: 'full', direction: 'south', treetype: 'balanced', path: '', error: '', readonly: 'false', ...settings,
    },
    nodes,
    connections,
    rmbmenuitems: MENU_ITEMS,
    rmbmenu: [
      { id: '1', rmbitems: ['6', '2', '5', '0', '3'].map((item) => ({ item })) },
      { id: '2', rmbitems: ['1', '2', '0', '7', '3'].map((item) => ({ item })) },
    ],
    people: extra.people || [],
    comments: extra.comments || [],
    nodeproperties: nodes.map((n) => ({
      id: n.id, productid: 'DmProduct@@p@@A', repid: 'DmShape@@p@@A', reptime: 't' + n.id, vault: 'normal',
      savetimestampafterpreviousconceptpoint: '',
    })),
  };
}

// A history of n states grown as people grow one: a line of design points
// from which a branch starts every few states, each branch a line of its
// own; every node shows the picture p.png.
export function grownMap(n, settings = {}) {
  const nodes = [node('1')];
  const connections = [];
  const tips = ['1'];
  for (let i = 2; i <= n; i++) {
    const id = String(i);
    let parent;
    let type = 'iteration';
    if (i % 7 === 0) {
      parent = tips[(i * 31) % tips.length];
      type = 'branch';
      tips.push(id);
    } else {
      const at = i % tips.length;
      parent = tips[at];
      tips[at] = id;
    }
    nodes.push(node(id));
    connections.push(connection(connections.length + 1, parent, id, type));
  }
  return mapOf(nodes, connections, settings);
}

// A small grey picture, served as p.png.
export const PICTURE = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAADCAIAAAA7ljmRAAAAEElEQVR4nGNomLAAjhhwcgCJlhRBlbH/hgAAAABJRU5ErkJggg==', 'base64');

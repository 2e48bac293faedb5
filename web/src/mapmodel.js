// Reads a compact map text into what the page draws: nodes with their
// kind, the forest of parent links, connections, people, comments and the
// node menus. Lookups by id take the first record with that id, as the map
// itself does.
(function () {
  'use strict';
  const DM = window.DesignMap;

  function text(value) {
    return typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value);
  }

  function records(section) {
    return Array.isArray(section) ? section.filter((r) => r && typeof r === 'object' && !Array.isArray(r)) : [];
  }

  function firstById(list) {
    const map = new Map();
    for (const record of list) {
      const id = text(record.id);
      if (!map.has(id)) map.set(id, record);
    }
    return map;
  }

  DM.parseMap = function (mapText) {
    return DM.buildModel(JSON.parse(mapText));
  };

  DM.buildModel = function (raw) {
    if (!raw || typeof raw !== 'object') raw = {};
    const settings = raw.settings && typeof raw.settings === 'object' ? raw.settings : {};
    const hasConnections = Array.isArray(raw.connections);
    const connections = records(raw.connections).map((c) => ({
      id: text(c.id), src: text(c.src), trg: text(c.trg), type: text(c.type),
    }));
    const nodeRecords = records(raw.nodes);
    const nodeRecordById = firstById(nodeRecords);
    const propsById = firstById(records(raw.nodeproperties));

    const sources = new Set(connections.map((c) => c.src));
    const firstIncoming = new Map();
    for (const c of connections) if (!firstIncoming.has(c.trg)) firstIncoming.set(c.trg, c);

    const nodes = [];
    const byId = new Map();
    for (const record of nodeRecords) {
      const id = text(record.id);
      if (byId.has(id)) continue; // a later record with a used id is never found by the map either
      const props = propsById.get(id) || {};
      const node = {
        id,
        name: text(record.name),
        imageurl: text(record.imageurl),
        rmbmenu: text(record.rmbmenu),
        type: text(record.type),
        desc: text(record.desc),
        createdby: text(record.createdby),
        createddate: text(record.createddate),
        modifiedby: text(record.modifiedby),
        modifieddate: text(record.modifieddate),
        status: text(record.status),
        productid: text(props.productid),
        repid: text(props.repid),
        reptime: text(props.reptime),
        vault: text(props.vault),
        record,
        props: propsById.get(id) || null,
        live: hasConnections && !sources.has(id),
        parent: null,
        incoming: firstIncoming.get(id) || null,
        branchStart: false,
        deleted: text(record.status) === 'deleted',
        comments: [],
      };
      nodes.push(node);
      byId.set(id, node);
    }

    // The parent is the source of the first connection that ends at the
    // node, when that source is a node of the map.
    for (const node of nodes) {
      const c = node.incoming;
      if (c && c.src !== node.id && byId.has(c.src)) node.parent = byId.get(c.src);
    }
    // A branch start is a state of another product than its parent's: a
    // "branch" connection, or a copy hung below a state that had not
    // changed (then the connection is an "iteration"), or a copy whose
    // parent is no node.
    for (const node of nodes) {
      const c = node.incoming;
      if (!c) continue;
      if (node.parent) {
        node.branchStart = c.type === 'branch' ||
          (node.productid !== '' && node.parent.productid !== '' && node.productid !== node.parent.productid);
      } else {
        node.branchStart = true;
      }
    }

    const people = firstById(records(raw.people));
    const comments = records(raw.comments).map((c) => {
      const who = people.get(text(c.who)) || null;
      return {
        id: text(c.id), who: text(c.who), when: text(c.when), node: text(c.node), text: text(c.text),
        editeddate: text(c.editeddate),
        author: who ? { login: text(who.login), name: text(who.name), image: text(who.image) } : null,
      };
    });
    for (const c of comments) {
      const node = byId.get(c.node);
      if (node) node.comments.push(c);
    }

    const menuItems = firstById(records(raw.rmbmenuitems));
    const menus = new Map();
    for (const menu of records(raw.rmbmenu)) {
      const id = text(menu.id);
      if (menus.has(id)) continue;
      menus.set(id, records(menu.rmbitems).map((entry) => text(entry.item)));
    }

    return {
      raw,
      settings: {
        direction: text(settings.direction) || 'south',
        treetype: text(settings.treetype) || 'balanced',
        path: text(settings.path),
        error: text(settings.error),
        readonly: text(settings.readonly) === 'true',
      },
      nodes,
      byId,
      connections,
      people,
      comments,
      menuItems,
      menus,
      counts: {
        nodes: nodes.length,
        live: nodes.filter((n) => n.live).length,
        points: nodes.filter((n) => !n.live).length,
        comments: comments.length,
      },
    };
  };

  // The entries of a node's menu, in order: {item, id, text, icon,
  // separator, external, maxnodes}. A menu entry that names no item is
  // left out.
  DM.menuEntries = function (model, node) {
    const ids = model.menus.get(node.rmbmenu) || [];
    const entries = [];
    for (const id of ids) {
      const item = model.menuItems.get(id);
      if (!item) continue;
      entries.push({
        id,
        text: text(item.text),
        icon: text(item.icon),
        separator: id === '0',
        external: text(item.externalcommand) === 'yes',
        uniqueid: text(item.uniqueid),
        maxnodes: /^\d+$/.test(text(item.maxnodes)) ? Number(text(item.maxnodes)) : Infinity,
      });
    }
    return entries;
  };

  DM.kindText = function (node) {
    const kind = node.live ? 'live state' : 'design point';
    return node.branchStart ? kind + ', start of a design branch' : kind;
  };
})();

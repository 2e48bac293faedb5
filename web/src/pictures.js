// Where pictures come from, and loading them only as they come into view.
// Served, a node's "imageurl" names a file of the scratch folder, fetched
// from /pictures/; exported, the page carries every picture as a data: URL
// keyed by that name. Anything else (a folder path, another server) is not
// loaded: the page's policy allows only its own origin and data: URLs.
(function () {
  'use strict';
  const DM = window.DesignMap;

  const PLAIN_NAME = /^[^/\\:\0]+\.png$/i;

  DM.pictureUrl = function (name) {
    if (!name) return null;
    const exported = DM.state && DM.state.source && DM.state.source.pictures;
    if (exported) {
      return Object.prototype.hasOwnProperty.call(exported, name) ? exported[name] : null;
    }
    if (!PLAIN_NAME.test(name) || name.includes('..')) return null;
    return '/pictures/' + encodeURIComponent(name);
  };

  // A person's "image" may be a scratch picture name, a data: URL the
  // export put in, or an address the page cannot reach; then the person
  // is shown by initials.
  DM.personPictureUrl = function (image) {
    if (!image) return null;
    if (/^data:image\//.test(image)) return image;
    return DM.pictureUrl(image);
  };

  DM.avatar = function (person) {
    const name = person ? person.name || person.login : '';
    const box = DM.el('span', { class: 'dm-avatar', title: name || 'unknown author' }, DM.initials(name));
    const url = person && DM.personPictureUrl(person.image);
    if (url) {
      const img = DM.el('img', { alt: '', src: url, class: 'dm-avatar-img' });
      img.addEventListener('load', () => box.classList.add('dm-avatar-loaded'));
      img.addEventListener('error', () => img.remove());
      box.appendChild(img);
    }
    return box;
  };

  // Buckets the laid out nodes into a grid so that a view change looks at
  // the few cells it shows, not at every node; nothing is laid out again.
  class LazyPictures {
    constructor() {
      this.cells = new Map();
      this.size = 600;
      this.pending = null;
      this.rect = null;
    }

    reset(entries) {
      // entries: [{x, y, image (SVG image element), url, group}]
      this.cells.clear();
      for (const entry of entries) {
        if (!entry.url) continue;
        const key = this.key(Math.floor(entry.x / this.size), Math.floor(entry.y / this.size));
        let cell = this.cells.get(key);
        if (!cell) this.cells.set(key, (cell = []));
        cell.push(entry);
      }
      if (this.rect) this.show(this.rect);
    }

    key(i, j) {
      return i + ',' + j;
    }

    // rect in map coordinates; the load waits for the next frame so that a
    // drag asks once per frame.
    show(rect) {
      this.rect = rect;
      if (this.pending !== null) return;
      this.pending = requestAnimationFrame(() => {
        this.pending = null;
        this.load(this.rect);
      });
    }

    load(rect) {
      // Far out the pictures are not drawn (see dm-far), so none is asked for.
      if (rect.far) return;
      const margin = DM.CARD.width;
      const i0 = Math.floor((rect.x - margin) / this.size), i1 = Math.floor((rect.x + rect.width + margin) / this.size);
      const j0 = Math.floor((rect.y - margin) / this.size), j1 = Math.floor((rect.y + rect.height + margin) / this.size);
      if ((i1 - i0 + 1) * (j1 - j0 + 1) > 4 * this.cells.size + 16) {
        // Zoomed far out: visit the cells there are, not the empty ones.
        for (const [key, cell] of this.cells) {
          const [i, j] = key.split(',').map(Number);
          if (i >= i0 && i <= i1 && j >= j0 && j <= j1) this.loadCell(cell);
        }
        return;
      }
      for (let i = i0; i <= i1; i++) {
        for (let j = j0; j <= j1; j++) {
          const cell = this.cells.get(this.key(i, j));
          if (cell) this.loadCell(cell);
        }
      }
    }

    loadCell(cell) {
      for (const entry of cell) {
        if (entry.requested) continue;
        entry.requested = true;
        entry.group.dataset.picture = 'loading';
        entry.image.addEventListener('load', () => { entry.group.dataset.picture = 'loaded'; }, { once: true });
        entry.image.addEventListener('error', () => { entry.group.dataset.picture = 'missing'; }, { once: true });
        entry.image.setAttribute('href', entry.url);
      }
    }
  }

  DM.LazyPictures = LazyPictures;
})();

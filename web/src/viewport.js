// Pan and zoom: one transform on the drawing's group. A view change
// touches that attribute and asks the picture loader for the cells now in
// view; the layout is never computed again.
(function () {
  'use strict';
  const DM = window.DesignMap;

  const MIN = 0.02, MAX = 4, FAR = 0.3;

  class Viewport {
    constructor(svgElement, group, onChange) {
      this.svg = svgElement;
      this.group = group;
      this.onChange = onChange;
      this.x = 0; this.y = 0; this.k = 1;
      this.drag = null;
      this.bounds = null;
      this.moved = false;
      this.listen();
    }

    size() {
      const r = this.svg.getBoundingClientRect();
      return { width: r.width || 800, height: r.height || 600 };
    }

    apply() {
      this.group.setAttribute('transform', 'translate(' + this.x + ',' + this.y + ') scale(' + this.k + ')');
      this.svg.classList.toggle('dm-far', this.k < FAR);
      this.svg.dataset.zoom = this.k.toFixed(3);
      if (this.onChange) this.onChange(this.visibleRect());
    }

    visibleRect() {
      const { width, height } = this.size();
      return { x: -this.x / this.k, y: -this.y / this.k, width: width / this.k, height: height / this.k, far: this.k < FAR };
    }

    // Shows the whole map, but never larger than its natural size.
    fit(bounds) {
      if (bounds) this.bounds = bounds;
      const b = this.bounds;
      if (!b) return;
      const { width, height } = this.size();
      const pad = 24;
      const k = Math.max(MIN, Math.min(1, (width - 2 * pad) / b.width, (height - 2 * pad) / b.height));
      this.k = k;
      this.x = (width - b.width * k) / 2 - b.x * k;
      this.y = Math.max(pad, (height - b.height * k) / 2) - b.y * k;
      this.apply();
    }

    zoomAt(factor, cx, cy) {
      const k = Math.max(MIN, Math.min(MAX, this.k * factor));
      const f = k / this.k;
      this.x = cx - (cx - this.x) * f;
      this.y = cy - (cy - this.y) * f;
      this.k = k;
      this.apply();
    }

    zoomCentre(factor) {
      const { width, height } = this.size();
      this.zoomAt(factor, width / 2, height / 2);
    }

    panBy(dx, dy) {
      this.x += dx; this.y += dy;
      this.apply();
    }

    // Brings a point of the map into the middle of the view.
    centreOn(x, y) {
      const { width, height } = this.size();
      this.x = width / 2 - x * this.k;
      this.y = height / 2 - y * this.k;
      this.apply();
    }

    listen() {
      const svg = this.svg;
      svg.addEventListener('wheel', (event) => {
        event.preventDefault();
        const r = svg.getBoundingClientRect();
        const step = event.deltaMode === 1 ? event.deltaY * 16 : event.deltaY;
        this.zoomAt(Math.exp(-step * 0.0015), event.clientX - r.left, event.clientY - r.top);
      }, { passive: false });
      svg.addEventListener('pointerdown', (event) => {
        if (event.button !== 0) return;
        this.drag = { id: event.pointerId, x: event.clientX, y: event.clientY, startX: event.clientX, startY: event.clientY };
        this.moved = false;
      });
      svg.addEventListener('pointermove', (event) => {
        const d = this.drag;
        if (!d || d.id !== event.pointerId) return;
        if (!this.moved && Math.hypot(event.clientX - d.startX, event.clientY - d.startY) < 4) return;
        if (!this.moved) {
          this.moved = true;
          svg.setPointerCapture(event.pointerId);
          svg.classList.add('dm-dragging');
        }
        this.panBy(event.clientX - d.x, event.clientY - d.y);
        d.x = event.clientX; d.y = event.clientY;
      });
      const end = (event) => {
        if (!this.drag || this.drag.id !== event.pointerId) return;
        this.drag = null;
        svg.classList.remove('dm-dragging');
      };
      svg.addEventListener('pointerup', end);
      svg.addEventListener('pointercancel', end);
      window.addEventListener('resize', () => this.apply());
    }

    key(event) {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      const step = 60;
      const actions = {
        '+': () => this.zoomCentre(1.25), '=': () => this.zoomCentre(1.25),
        '-': () => this.zoomCentre(0.8), '_': () => this.zoomCentre(0.8),
        '0': () => this.fit(),
        ArrowLeft: () => this.panBy(step, 0), ArrowRight: () => this.panBy(-step, 0),
        ArrowUp: () => this.panBy(0, step), ArrowDown: () => this.panBy(0, -step),
      };
      const action = actions[event.key];
      if (!action) return;
      event.preventDefault();
      action();
    }
  }

  DM.Viewport = Viewport;
})();

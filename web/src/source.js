// Where the map comes from. Served: GET /api/map, then a poll with
// ?since=STAMP every 2 seconds, and actions by POST /api/action with the
// page's token. Exported: the data script the export wrote into the page;
// nothing is fetched and nothing changes.
(function () {
  'use strict';
  const DM = window.DesignMap;

  const POLL_MS = 2000;

  class ServedSource {
    constructor(token) {
      this.mode = 'served';
      this.token = token;
      this.stamp = null;
      this.pictures = null;
      this.busy = 0;
      // Counts the actions sent: a poll answer that left the server before
      // an action's answer may hold the map from before it, and is dropped.
      this.actions = 0;
      this.timer = null;
      this.onMap = null;
      this.onProblem = null;
    }

    async load() {
      const answer = await this.get('/api/map');
      this.stamp = answer.stamp;
      return answer;
    }

    async get(url) {
      const response = await fetch(url, { cache: 'no-store', credentials: 'same-origin' });
      if (!response.ok) throw new Error('The server answered ' + response.status + ' to ' + url);
      return response.json();
    }

    // Polls in turn: the next request waits for the previous answer, and
    // no poll runs while an action is on its way (its answer carries the
    // new map).
    startPolling() {
      const tick = async () => {
        this.timer = null;
        if (this.busy === 0) {
          const actions = this.actions;
          try {
            const url = '/api/map' + (this.stamp !== null ? '?since=' + encodeURIComponent(this.stamp) : '');
            const answer = await this.get(url);
            if (this.busy === 0 && actions === this.actions && !answer.unchanged && typeof answer.map === 'string') {
              this.stamp = answer.stamp;
              if (this.onMap) this.onMap(answer);
            }
            if (this.onProblem) this.onProblem(null);
          } catch (error) {
            if (this.onProblem) this.onProblem('The design map server cannot be reached: ' + error.message);
          }
        }
        this.timer = setTimeout(tick, POLL_MS);
      };
      this.timer = setTimeout(tick, POLL_MS);
    }

    async action(body) {
      this.busy++;
      this.actions++;
      try {
        const response = await fetch('/api/action', {
          method: 'POST',
          cache: 'no-store',
          credentials: 'same-origin',
          headers: { 'Content-Type': 'application/json', 'X-Designmap-Token': this.token },
          body: JSON.stringify(body),
        });
        let answer;
        try {
          answer = await response.json();
        } catch (error) {
          answer = { ok: false, message: 'The server answered ' + response.status + '.' };
        }
        if (!response.ok && answer.ok === undefined) answer.ok = false;
        if (typeof answer.map === 'string') {
          if (answer.stamp !== undefined) this.stamp = answer.stamp;
          if (this.onMap) this.onMap(answer);
        }
        return answer;
      } finally {
        this.busy--;
      }
    }
  }

  class ExportedSource {
    constructor(data) {
      this.mode = 'exported';
      this.data = data;
      this.pictures = data.pictures && typeof data.pictures === 'object' ? data.pictures : {};
    }

    async load() {
      return { map: this.data.map, user: this.data.user || null, readonly: true, stamp: null };
    }

    startPolling() {}

    async action() {
      return { ok: false, message: 'This is an exported page: it shows the design map and changes nothing.' };
    }
  }

  DM.makeSource = function () {
    const script = document.getElementById('designmap-data');
    if (script) return new ExportedSource(JSON.parse(script.textContent));
    const meta = document.querySelector('meta[name="designmap-token"]');
    return new ServedSource(meta ? meta.getAttribute('content') : '');
  };
})();

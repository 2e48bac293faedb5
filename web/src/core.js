// The page's namespace and the small DOM helpers every other file uses.
// Every text that comes from a map reaches the document through
// textContent or an attribute value, never as markup.
(function () {
  'use strict';
  const DM = (window.DesignMap = window.DesignMap || {});
  const SVG_NS = 'http://www.w3.org/2000/svg';
  DM.SVG_NS = SVG_NS;

  // el('div', {class: 'a', title: t}, 'text' | [children])
  function build(element, attrs, content) {
    if (attrs) {
      for (const name of Object.keys(attrs)) {
        const value = attrs[name];
        if (value === undefined || value === null || value === false) continue;
        if (name === 'on') {
          for (const type of Object.keys(value)) element.addEventListener(type, value[type]);
        } else if (name === 'dataset') {
          for (const key of Object.keys(value)) element.dataset[key] = String(value[key]);
        } else {
          element.setAttribute(name, value === true ? '' : String(value));
        }
      }
    }
    append(element, content);
    return element;
  }

  function append(element, content) {
    if (content === undefined || content === null || content === false) return;
    if (Array.isArray(content)) {
      for (const child of content) append(element, child);
    } else if (content instanceof Node) {
      element.appendChild(content);
    } else {
      element.appendChild(document.createTextNode(String(content)));
    }
  }

  DM.el = function (tag, attrs, content) {
    return build(document.createElement(tag), attrs, content);
  };
  DM.svg = function (tag, attrs, content) {
    return build(document.createElementNS(SVG_NS, tag), attrs, content);
  };
  DM.clear = function (element) {
    while (element.firstChild) element.removeChild(element.firstChild);
    return element;
  };
  DM.byId = function (id) {
    return document.getElementById(id);
  };

  // A map's dates are whole seconds as decimal text; shown in local time
  // the way the command-line tool shows them.
  DM.formatDate = function (text) {
    if (typeof text !== 'string' || !/^-?\d+$/.test(text)) return text || '';
    const date = new Date(Number(text) * 1000);
    if (Number.isNaN(date.getTime())) return text;
    const two = (n) => String(n).padStart(2, '0');
    return date.getFullYear() + '-' + two(date.getMonth() + 1) + '-' + two(date.getDate()) + ' ' +
      two(date.getHours()) + ':' + two(date.getMinutes());
  };

  // Shortens by code points, so a title in any script is never cut inside
  // a surrogate pair.
  DM.shorten = function (text, max) {
    const chars = Array.from(text || '');
    return chars.length <= max ? chars.join('') : chars.slice(0, max - 1).join('') + '\u2026';
  };

  DM.initials = function (name) {
    const words = String(name || '?').trim().split(/\s+/).filter(Boolean);
    const first = words.length ? Array.from(words[0])[0] : '?';
    const last = words.length > 1 ? Array.from(words[words.length - 1])[0] : '';
    return (first + last).toUpperCase();
  };

  // Timings of the latest drawing, read by the first-paint benchmark.
  DM.timings = {};
  DM.mark = function (name) {
    if (window.performance && performance.mark) performance.mark('designmap-' + name);
    DM.timings[name] = performance.now();
  };
})();

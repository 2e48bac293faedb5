// Small modal dialogs: a form that asks a few texts, and a sheet that shows
// a result. Both resolve when closed; the form with null when cancelled.
(function () {
  'use strict';
  const DM = window.DesignMap;
  const el = DM.el;

  function dialog() {
    return DM.byId('dm-dialog');
  }

  function open(box, onClose) {
    const d = dialog();
    if (d.open) d.close();
    DM.clear(d).appendChild(box);
    const closed = () => {
      d.removeEventListener('close', closed);
      onClose();
    };
    d.addEventListener('close', closed);
    d.showModal();
  }

  // fields: [{name, label, kind: 'text' | 'textarea' | 'select', value,
  // options: [[value, label]], required}]
  DM.askForm = function (title, intro, fields, submitText) {
    return new Promise((resolve) => {
      let result = null;
      const inputs = {};
      const form = el('form', { class: 'dm-form', method: 'dialog' });
      form.appendChild(el('h2', null, title));
      if (intro) form.appendChild(el('p', { class: 'dm-form-intro' }, intro));
      for (const field of fields) {
        let input;
        if (field.kind === 'textarea') {
          input = el('textarea', { name: field.name, rows: 4, required: !!field.required });
          input.value = field.value || '';
        } else if (field.kind === 'select') {
          input = el('select', { name: field.name }, field.options.map(([value, label]) => el('option', { value }, label)));
          if (field.value) input.value = field.value;
        } else {
          input = el('input', { name: field.name, type: 'text', required: !!field.required, autocomplete: 'off' });
          input.value = field.value || '';
        }
        inputs[field.name] = input;
        form.appendChild(el('label', { class: 'dm-field' }, [el('span', null, field.label), input]));
      }
      const cancel = el('button', { type: 'button', class: 'dm-button', value: 'cancel' }, 'Cancel');
      cancel.addEventListener('click', () => dialog().close());
      form.appendChild(el('div', { class: 'dm-form-buttons' }, [
        cancel, el('button', { type: 'submit', class: 'dm-button dm-primary', value: 'ok' }, submitText || 'OK'),
      ]));
      form.addEventListener('submit', (event) => {
        event.preventDefault();
        result = {};
        for (const name of Object.keys(inputs)) result[name] = inputs[name].value;
        dialog().close();
      });
      open(form, () => resolve(result));
      const first = fields.length ? inputs[fields[0].name] : null;
      if (first) first.focus();
    });
  };

  // rows: [[label, value]]; a value may be a Node.
  DM.showSheet = function (title, intro, rows) {
    return new Promise((resolve) => {
      const box = el('div', { class: 'dm-sheet' });
      box.appendChild(el('h2', null, title));
      if (intro) box.appendChild(el('p', { class: 'dm-form-intro' }, intro));
      if (rows && rows.length) {
        box.appendChild(el('table', { class: 'dm-table' }, el('tbody', null,
          rows.map(([label, value]) => el('tr', null, [el('th', { scope: 'row' }, label), el('td', null, value)])))));
      }
      const close = el('button', { type: 'button', class: 'dm-button dm-primary' }, 'Close');
      close.addEventListener('click', () => dialog().close());
      box.appendChild(el('div', { class: 'dm-form-buttons' }, close));
      open(box, () => resolve());
      close.focus();
    });
  };

  DM.dialogOpen = function () {
    return dialog().open;
  };
})();

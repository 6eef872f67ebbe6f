// SPDX-License-Identifier: Apache-2.0
// The settings editor's script: it reads files, passes their bytes to the
// settings code, renders what comes back and offers the files it makes.
// Every rule is the settings code's; nothing is kept once the page closes.
'use strict';

(function () {
    const element = (id) => document.getElementById(id);
    const encoder = new TextEncoder();
    const state = {
        core: null,
        layout: null,
        base: null,      // the record a settings file is applied to; null for a blank one
        record: null,    // what the form shows and saves
        tail: new Uint8Array(0), // the bytes after the settings in the record opened
        refused: new Map(), // position -> message, for values the record did not take
        visible: new Set(), // positions whose error may show: left, or from the file opened
        submitted: false,   // a save was tried: every error shows
        problems: new Map(), // position -> message, for values no settings file can carry
        summaryShown: false,
        lastUrl: null,
    };

    // ---- The settings code: bytes in, results out.

    function withBytes(bytes, use) {
        const core = state.core;
        const pointer = core._malloc(Math.max(bytes.length, 1));
        if (!pointer)
            throw new Error('the browser has no memory left for this file. Close other tabs, or open a smaller file');
        core.HEAPU8.set(bytes, pointer);
        try {
            return use(pointer);
        } finally {
            core._free(pointer);
        }
    }

    function takeJson(pointer) {
        if (!pointer)
            throw new Error('the settings code could not answer');
        const text = state.core.UTF8ToString(pointer);
        state.core._free(pointer);
        return JSON.parse(text);
    }

    function withRecord(record, use) {
        return withBytes(record, (pointer) => {
            const result = use(pointer);
            record.set(state.core.HEAPU8.subarray(pointer, pointer + record.length));
            return result;
        });
    }

    function checkText(text, record) {
        return withBytes(text, (textPointer) => record
            ? withBytes(record, (recordPointer) => takeJson(state.core._settings_check(textPointer, text.length, recordPointer)))
            : takeJson(state.core._settings_check(textPointer, text.length, 0)));
    }

    function readValues(record) {
        return withBytes(record, (pointer) => takeJson(state.core._settings_values(pointer)));
    }

    function readWarnings(record) {
        return withBytes(record, (pointer) => takeJson(state.core._settings_warnings(pointer)));
    }

    function setValue(record, position, value) {
        const bytes = encoder.encode(value);
        return withRecord(record, (recordPointer) => withBytes(bytes, (valuePointer) =>
            takeJson(state.core._settings_set(recordPointer, position, valuePointer, bytes.length))));
    }

    function exportText(record, withoutPasswords) {
        return withBytes(record, (recordPointer) => withBytes(new Uint8Array(4), (lengthPointer) => {
            const pointer = state.core._settings_export(recordPointer, withoutPasswords ? 1 : 0, lengthPointer);
            if (!pointer)
                return null;
            const length = state.core.HEAPU32[lengthPointer >> 2];
            const bytes = state.core.HEAPU8.slice(pointer, pointer + length);
            state.core._free(pointer);
            return bytes;
        }));
    }

    function repairText(text, record, position) {
        return withBytes(text, (textPointer) => withBytes(new Uint8Array(4), (lengthPointer) => {
            const call = (recordPointer) => state.core._settings_repair(textPointer, text.length, recordPointer, position, lengthPointer);
            const pointer = record ? withBytes(record, call) : call(0);
            if (!pointer)
                return null;
            const length = state.core.HEAPU32[lengthPointer >> 2];
            const bytes = state.core.HEAPU8.slice(pointer, pointer + length);
            state.core._free(pointer);
            return bytes;
        }));
    }

    function applyText(text, record) {
        const result = new Uint8Array(record);
        withBytes(text, (textPointer) => withRecord(result, (recordPointer) =>
            state.core._settings_apply(textPointer, text.length, recordPointer)));
        return result;
    }

    function checkRoster(roster, record) {
        return withBytes(roster, (rosterPointer) => withBytes(record, (recordPointer) =>
            takeJson(state.core._settings_fleet(rosterPointer, roster.length, recordPointer))));
    }

    function playerFile(roster, record, row) {
        return withBytes(roster, (rosterPointer) => withBytes(record, (recordPointer) =>
            withBytes(new Uint8Array(4), (lengthPointer) => {
                const pointer = state.core._settings_fleet_file(rosterPointer, roster.length, recordPointer, row, lengthPointer);
                if (!pointer)
                    return null;
                const length = state.core.HEAPU32[lengthPointer >> 2];
                const bytes = state.core.HEAPU8.slice(pointer, pointer + length);
                state.core._free(pointer);
                return bytes;
            })));
    }

    // Every player's file from one reading of the roster, in roster order.
    function playerFiles(roster, record) {
        return withBytes(roster, (rosterPointer) => withBytes(record, (recordPointer) =>
            withBytes(new Uint8Array(4), (lengthPointer) => {
                const pointer = state.core._settings_fleet_files(rosterPointer, roster.length, recordPointer, lengthPointer);
                if (!pointer)
                    return null;
                const all = state.core.HEAPU8.slice(pointer, pointer + state.core.HEAPU32[lengthPointer >> 2]);
                state.core._free(pointer);
                const lengths = new DataView(all.buffer);
                const files = [];
                for (let at = 0; at < all.length; at += 4 + lengths.getUint32(at, true))
                    files.push(all.subarray(at + 4, at + 4 + lengths.getUint32(at, true)));
                return files;
            })));
    }

    function blankRecord() {
        return new Uint8Array(state.layout.recordSize);
    }

    // ---- Opening files.

    // A name that says which file it is opens the file in that place only;
    // any other file is opened as what it is.
    function slotOf(name) {
        const slots = state.layout.fileSlots;
        if (/\.txt$/i.test(name))
            return slots.settingsText;
        if (/\.settings$/i.test(name))
            return slots.record;
        return slots.recordOrText;
    }

    // What the file is, from its first bytes and its size, and whether it
    // fits the place it is opened in, by the settings code's own rules:
    // {kind, fits, sentence}.
    async function fileFit(file, slot) {
        const head = new Uint8Array(await file.slice(0, state.layout.fileHead).arrayBuffer());
        const name = encoder.encode(file.name);
        return withBytes(head, (headPointer) => withBytes(name, (namePointer) =>
            takeJson(state.core._settings_file_fit(headPointer, head.length, file.size, namePointer, name.length, slot))));
    }

    function opensAsRecord(name, fit) {
        return fit.kind === 'record' || (fit.kind === 'empty' && slotOf(name) === state.layout.fileSlots.record);
    }

    function openRecord(name, bytes) {
        const record = blankRecord();
        record.set(bytes.subarray(0, record.length));
        state.base = record;
        state.baseName = name;
        state.record = new Uint8Array(record);
        // The player application's own bytes after the settings, kept as the
        // command line keeps them.
        state.tail = bytes.slice(record.length);
        let note = `Opened the record ${name}.`;
        if (bytes.length < record.length)
            note += ` It holds ${bytes.length} of the ${record.length} bytes of a record; the rest reads as zero, as on the player.`;
        else if (state.tail.length > 0)
            note += ` It is ${bytes.length.toLocaleString('en')} bytes long, longer than the ${record.length.toLocaleString('en')} bytes of the settings: the ${state.tail.length.toLocaleString('en')} bytes after them are kept as they are and saved with the record.`;
        state.fromFile = true;
        if (state.text) {
            // A settings file opened before is checked again on this record,
            // so its report now shows the record's old values.
            openText(state.textName, state.text);
            element('opened').textContent = `${note} The settings file ${state.textName} opened before is checked again against it.`;
            return;
        }
        element('opened').textContent = note + ' A settings file opened next is checked against it.';
        element('report-section').hidden = true;
        showForm();
    }

    function openText(name, bytes) {
        state.fromFile = true;
        state.text = bytes;
        state.textName = name;
        const report = checkText(bytes, state.base);
        state.record = applyText(bytes, state.base || blankRecord());
        element('opened').textContent = state.base
            ? `Opened the settings file ${name}, checked against the record opened before.`
            : `Opened the settings file ${name}, checked against a blank record (open a copy of the player's record first to see its old values).`;
        showReport(name, report);
        showForm();
    }

    // A file far larger than any settings file, record or roster is refused
    // before it is read: the browser would have to hold it whole.
    function tooLarge(file, what, where, usual) {
        if (file.size <= state.layout.largestFile)
            return false;
        const mib = (bytes) => `${(bytes / 1048576).toLocaleString('en', { maximumFractionDigits: 1 })} MiB`;
        element(where).textContent = `${file.name} is ${mib(file.size)}; the page opens ${what} of at most ${mib(state.layout.largestFile)}. ` +
            `${usual}: is this the right file?`;
        return true;
    }

    // Counts the files opened, so that a reader of the page knows when one
    // has been taken in.
    function openBytes(name, bytes, asRecord) {
        if (asRecord)
            openRecord(name, bytes);
        else
            openText(name, bytes);
        document.body.dataset.opened = String(Number(document.body.dataset.opened || 0) + 1);
    }

    // A record and a settings file may come together; the record is opened
    // first, so that the file is checked against it. The focus goes to what
    // the files changed: the report, or the note that a record was opened.
    async function openFiles(files) {
        for (const file of files)
            if (tooLarge(file, 'a settings file or a record', 'opened', 'A settings file or a record is a few kilobytes'))
                return;
        // A file that is not what its place takes (a settings file named as
        // the record, a record named as the settings file, a picture) is
        // named before anything is read of it, and nothing is opened.
        const fitted = await Promise.all(files.map(async (file) => [file, await fileFit(file, slotOf(file.name))]));
        const misfits = fitted.filter(([, fit]) => !fit.fits);
        if (misfits.length > 0) {
            element('opened').textContent = `${misfits.map(([, fit]) => `${fit.sentence}.`).join(' ')} Nothing was opened.`;
            element('opened').focus();
            return;
        }
        const opened = await Promise.all(fitted.map(async ([file, fit]) =>
            [file.name, new Uint8Array(await file.arrayBuffer()), opensAsRecord(file.name, fit)]));
        const records = opened.filter(([, , asRecord]) => asRecord);
        const texts = opened.filter(([, , asRecord]) => !asRecord);
        for (const [name, bytes, asRecord] of [...records, ...texts])
            openBytes(name, bytes, asRecord);
        if (records.length > 0 && texts.length > 0)
            element('opened').textContent = `Opened the record ${records.at(-1)[0]} and the settings file ${texts.at(-1)[0]}, checked against it.`;
        element(state.text ? 'report-heading' : 'opened').focus();
    }

    // The settings file opened beside the record is put away: the page
    // shows the record alone, as after opening it, and a record opened next
    // no longer checks the old file again.
    function closeText() {
        const name = state.textName;
        state.text = null;
        state.textName = null;
        state.notTaken = 0;
        element('report-section').hidden = true;
        if (state.base) {
            state.record = new Uint8Array(state.base);
            state.fromFile = true;
            showForm();
            element('opened').textContent = `Closed the settings file ${name}: the page shows the record ${state.baseName} alone. A settings file opened next is checked against it.`;
        } else {
            state.record = null;
            hideSummary();
            for (const id of ['settings', 'skip-link', 'next-start-section', 'fleet-section'])
                element(id).hidden = true;
            element('opened').textContent = `Closed the settings file ${name}. Open a settings file or a record, or start from an empty record.`;
        }
        element('opened').focus();
    }

    // ---- The report: what the player would do with the file.

    function textCell(text) {
        const cell = document.createElement('td');
        cell.textContent = text;
        return cell;
    }

    // The setting a row is about, by its label and key, a link to its field.
    function keyCell(position) {
        const cell = document.createElement('td');
        const entry = state.layout.entries[position.position - 1];
        const key = document.createElement('code');
        key.textContent = position.key;
        if (entry.kind === 'skipped') {
            cell.append(key);
            return cell;
        }
        const link = fieldLink(position.position, `${entry.label} `);
        link.append(key);
        cell.append(link);
        return cell;
    }

    function reportRow(position) {
        const row = document.createElement('tr');
        row.id = `report-row-${position.position}`;
        row.tabIndex = -1;
        row.className = `verdict-${position.verdict}`;
        row.append(textCell(String(position.position)), keyCell(position), textCell(position.label));
        const detail = document.createElement('td');
        const sentence = document.createElement('span');
        sentence.className = 'detail';
        sentence.textContent = position.detail;
        detail.append(sentence);
        if (position.doubt) {
            row.classList.add('doubt');
            const doubt = document.createElement('p');
            doubt.className = 'entry-off';
            doubt.textContent = position.doubt;
            detail.append(doubt);
        }
        for (const note of position.notes) {
            const explanation = document.createElement('p');
            explanation.className = 'explanation';
            explanation.textContent = note;
            detail.append(explanation);
        }
        row.append(detail);
        return row;
    }

    // Each item that is about a place in the file links to its row.
    function summaryItem(item) {
        const entry = document.createElement('li');
        if (!item.position) {
            entry.textContent = item.text;
            return entry;
        }
        const link = document.createElement('a');
        link.href = `#report-row-${item.position}`;
        link.textContent = item.text;
        link.addEventListener('click', (event) => {
            event.preventDefault();
            element(`report-row-${item.position}`).focus();
        });
        entry.append(link);
        return entry;
    }

    function showReport(name, report) {
        element('report-name').textContent = name;
        element('report-rows').replaceChildren(...report.positions.map(reportRow));
        element('report-summary').replaceChildren(...report.summary.map(summaryItem));
        showRepairs(report);
        showNotTaken(report);
        const verdictLine = element('report-verdict');
        verdictLine.textContent = report.verdict.charAt(0).toUpperCase() + report.verdict.slice(1) + '.';
        verdictLine.classList.toggle('has-problems', report.problems > 0 || report.warnings > 0);
        element('report-section').hidden = false;
        markScrollers();
    }

    // The settings whose file value the form does not show, each a link to
    // its field, so that nobody saves the form believing it holds the file.
    function showNotTaken(report) {
        const list = element('not-taken-list');
        const missed = report.positions.filter((position) => !position.taken);
        state.notTaken = missed.length;
        list.replaceChildren(...missed.map((position) => {
            const entry = state.layout.entries[position.position - 1];
            const item = document.createElement('span');
            item.setAttribute('role', 'listitem');
            item.append(fieldLink(position.position, `${entry.label} ${entry.key}`));
            return item;
        }));
        element('not-taken').hidden = missed.length === 0;
    }

    function fieldLink(position, text) {
        const link = document.createElement('a');
        link.href = `#${fieldId(position)}`;
        link.textContent = text;
        link.addEventListener('click', (event) => {
            event.preventDefault();
            element(`group-${position}`).scrollIntoView();
            element(fieldId(position)).focus();
        });
        return link;
    }

    // A table wider than the window scrolls in its own box; the keyboard
    // reaches that box only while it has something to scroll.
    function markScrollers() {
        for (const box of document.querySelectorAll('.table-scroll')) {
            if (box.scrollWidth > box.clientWidth)
                box.tabIndex = 0;
            else
                box.removeAttribute('tabindex');
        }
    }

    // ---- Repairs: where the settings code sees a clear fix, one button.

    function showRepairs(report) {
        const repairs = element('repairs');
        repairs.replaceChildren();
        for (const position of report.positions) {
            if (!position.repair)
                continue;
            const button = document.createElement('button');
            button.type = 'button';
            button.textContent = position.repair;
            button.addEventListener('click', () => repair(position.position, position.repair));
            repairs.append(button);
        }
    }

    function repair(position, what) {
        const repaired = repairText(state.text, state.base, position);
        if (!repaired) {
            element('opened').textContent = 'The settings code found nothing to repair there.';
            return;
        }
        openText(state.textName, repaired);
        // The form now holds the repaired file, and its one save saves it.
        element('opened').textContent = `Repaired ${state.textName} (${what.charAt(0).toLowerCase() + what.slice(1)}) and checked it again: ` +
            'the form holds the repaired file. Save it with "Save the settings file".';
        // The button pressed is gone with the old report; the new verdict
        // takes the focus, and the next Tab reaches the link to the save.
        element('report-verdict').focus();
        document.body.dataset.opened = String(Number(document.body.dataset.opened || 0) + 1);
    }

    // ---- The form.

    function fieldId(position) {
        return `field-${position}`;
    }

    function addChoice(entry, container) {
        const select = document.createElement('select');
        const none = document.createElement('option');
        none.value = '';
        none.textContent = 'Choose a word';
        select.append(none);
        for (const word of entry.words) {
            const option = document.createElement('option');
            option.value = word;
            option.textContent = word;
            select.append(option);
        }
        container.append(select);
        return select;
    }

    // GOV.UK's password input: the button says what it will do, "Show"
    // or "Hide", and its name for a screen reader says which field.
    function addPasswordToggle(input, container) {
        const toggle = document.createElement('button');
        toggle.type = 'button';
        toggle.className = 'toggle';
        const name = () => {
            const action = input.type === 'password' ? 'Show' : 'Hide';
            toggle.textContent = action;
            toggle.setAttribute('aria-label', `${action} ${input.dataset.label}`);
        };
        toggle.addEventListener('click', () => {
            input.type = input.type === 'password' ? 'text' : 'password';
            name();
        });
        container.append(toggle);
        return name;
    }

    function addInput(entry, container) {
        const input = document.createElement('input');
        // Addresses, names and keys: no spelling, no capitals, no
        // corrections, and the keyboard that suits the field on a phone.
        input.spellcheck = false;
        input.autocomplete = 'off';
        input.setAttribute('autocapitalize', 'none');
        input.setAttribute('autocorrect', 'off');
        input.inputMode = entry.inputMode;
        if (entry.kind === 'number') {
            input.type = 'number';
            input.min = '0';
            input.max = '255';
            input.step = '1';
            input.inputMode = 'numeric';
        } else {
            // No maxlength: it would cut what is typed or pasted without a
            // word, and a cut key is a wrong key. The count below says when
            // a value is too long, and the settings code refuses it.
            input.type = entry.secret ? 'password' : 'text';
        }
        container.append(input);
        return input;
    }

    // GOV.UK's character count: how many characters are left, or how many
    // too many, as the player counts them (bytes).
    function showCount(entry, control) {
        const count = element(`count-${entry.position}`);
        if (!count)
            return;
        const left = entry.most - encoder.encode(control.value).length;
        const characters = (n) => `${n} character${n === 1 ? '' : 's'}`;
        count.textContent = left >= 0 ? `You have ${characters(left)} remaining` : `You have ${characters(-left)} too many`;
        count.classList.toggle('over', left < 0);
    }

    function addCount(entry, wrapper) {
        const count = document.createElement('p');
        count.className = 'hint count';
        count.id = `count-${entry.position}`;
        count.setAttribute('aria-live', 'polite');
        wrapper.append(count);
    }

    function buildField(entry) {
        const label = entry.label;
        const wrapper = document.createElement('div');
        wrapper.className = 'field';
        wrapper.id = `group-${entry.position}`;
        const id = fieldId(entry.position);
        const labelElement = document.createElement('label');
        labelElement.htmlFor = id;
        labelElement.append(`${label} `);
        const key = document.createElement('code');
        key.textContent = entry.key;
        labelElement.append(key);
        const hint = document.createElement('p');
        hint.className = 'hint';
        hint.id = `hint-${entry.position}`;
        // The settings code's own words: the field's list, range or
        // length, and what the player's network takes in it.
        hint.textContent = entry.hint;
        const error = document.createElement('p');
        error.className = 'error-message';
        error.id = `error-${entry.position}`;
        error.hidden = true;
        const row = document.createElement('div');
        row.className = 'control';
        wrapper.append(labelElement, hint, error, row);
        const control = entry.kind === 'choice' ? addChoice(entry, row) : addInput(entry, row);
        control.id = id;
        control.name = entry.key;
        control.dataset.position = String(entry.position);
        control.dataset.label = label;
        control.setAttribute('aria-describedby', hint.id);
        if (entry.secret)
            addPasswordToggle(control, row)();
        if (entry.kind === 'text')
            addCount(entry, wrapper);
        control.addEventListener(entry.kind === 'choice' ? 'change' : 'input', () => editField(control));
        control.addEventListener(entry.kind === 'choice' ? 'change' : 'blur', () => leaveField(control));
        return wrapper;
    }

    function buildForm() {
        const entries = new Map(state.layout.entries.map((entry) => [entry.position, entry]));
        const container = element('groups');
        for (const group of state.layout.groups) {
            const fieldset = document.createElement('fieldset');
            const legend = document.createElement('legend');
            legend.textContent = group.title;
            fieldset.append(legend);
            for (const position of group.positions)
                fieldset.append(buildField(entries.get(position)));
            container.append(fieldset);
        }
    }

    // GOV.UK's validation: an error shows once the technician has left the
    // field or tried to save; the errors of an opened file's own values show
    // at once, since they are about what the file holds.
    function showForm() {
        state.refused.clear();
        state.visible = new Set();
        state.submitted = false;
        for (const value of readValues(state.record)) {
            const control = element(fieldId(value.position));
            control.value = value.value;
            showCount(state.layout.entries[value.position - 1], control);
        }
        refreshProblems();
        if (state.fromFile)
            for (const position of state.problems.keys())
                state.visible.add(position);
        refreshProblems();
        hideSummary();
        element('save-status').textContent = '';
        element('settings').hidden = false;
        element('skip-link').hidden = false;
        element('fleet-section').hidden = false;
        showNextStart();
    }

    function refreshProblems() {
        state.problems.clear();
        for (const value of readValues(state.record))
            if (value.problem)
                state.problems.set(value.position, value.problem);
        for (const entry of state.layout.entries)
            if (entry.kind !== 'skipped')
                showFieldError(entry.position);
        refreshWarnings();
        if (state.summaryShown)
            showSummary();
    }

    function currentError(position) {
        return state.refused.get(position) || state.problems.get(position) || '';
    }

    function visibleError(position) {
        return state.submitted || state.visible.has(position) ? currentError(position) : '';
    }

    function leaveField(control) {
        state.visible.add(Number(control.dataset.position));
        refreshProblems();
    }

    function showFieldError(position) {
        const message = visibleError(position);
        const error = element(`error-${position}`);
        const control = element(fieldId(position));
        const wrapper = element(`group-${position}`);
        error.hidden = !message;
        error.textContent = message ? `Error: ${message}` : '';
        wrapper.classList.toggle('has-error', Boolean(message));
        control.setAttribute('aria-invalid', String(Boolean(message)));
        const described = [`hint-${position}`, element(`count-${position}`) ? `count-${position}` : '', message ? `error-${position}` : ''];
        control.setAttribute('aria-describedby', described.filter(Boolean).join(' '));
    }

    function editField(control) {
        const position = Number(control.dataset.position);
        showCount(state.layout.entries[position - 1], control);
        const result = setValue(state.record, position, control.value);
        if (result.outcome === 'refused')
            state.refused.set(position, result.problem);
        else
            state.refused.delete(position);
        element('save-status').textContent = '';
        refreshProblems();
        showNextStart();
    }

    // ---- The error summary.

    // In the order of the form, so that following the links goes down the page.
    function allErrors() {
        const errors = [];
        for (const control of element('groups').querySelectorAll('[data-position]')) {
            const position = Number(control.dataset.position);
            const message = visibleError(position);
            if (message)
                errors.push([position, message]);
        }
        return errors;
    }

    function showSummary() {
        const errors = allErrors();
        if (errors.length === 0 && summaryWarnings().length === 0) {
            hideSummary();
            return;
        }
        const list = element('error-list');
        list.replaceChildren();
        for (const [position, message] of errors) {
            const item = document.createElement('li');
            item.append(fieldLink(position, message));
            list.append(item);
        }
        showWarningsInSummary(list);
        element('error-summary').hidden = false;
        state.summaryShown = true;
        // Warnings alone are no error: the title says "Error:" only for errors.
        document.title = document.title.replace(/^Error: /, '');
        if (errors.length > 0)
            document.title = `Error: ${document.title}`;
    }

    function hideSummary() {
        element('error-summary').hidden = true;
        state.summaryShown = false;
        document.title = document.title.replace(/^Error: /, '');
    }

    // ---- Network warnings: values the player takes but could not bring its
    // network up with, in check's words. Each shows beside its field (a note
    // too) and in the summary, after the errors; a save while one remains
    // waits for one explicit confirmation, given for the settings as they
    // are: any later edit withdraws it.

    // A field with an error shows only the error: its value goes in no file.
    function refreshWarnings() {
        state.warnings = new Map(readWarnings(state.record).filter((warning) => !currentError(warning.position))
            .map((warning) => [warning.position, warning]));
        // The question asked stays while the settings stay as they were.
        if (!sameRecord(state.warningsAskedFor))
            element('warning-confirm')?.remove();
        for (const entry of state.layout.entries)
            if (entry.kind !== 'skipped')
                showFieldWarning(entry.position);
    }

    function warningText(warning) {
        return `${warning.note ? 'Note' : 'Warning'}: ${warning.sentence}`;
    }

    function showFieldWarning(position) {
        const warning = state.warnings.get(position);
        let box = element(`warning-${position}`);
        if (!box && !warning)
            return;
        if (!box) {
            box = document.createElement('p');
            box.className = 'warning-message';
            box.id = `warning-${position}`;
            element(`error-${position}`).after(box);
        }
        box.hidden = !warning;
        box.textContent = warning ? warningText(warning) : '';
        element(`group-${position}`).classList.toggle('has-warning', Boolean(warning && !warning.note));
        const control = element(fieldId(position));
        const described = (control.getAttribute('aria-describedby') || '').split(' ').filter((id) => id && id !== box.id);
        control.setAttribute('aria-describedby', [...described, ...(warning ? [box.id] : [])].join(' '));
    }

    // The warnings (not the notes), in the order of the form.
    function summaryWarnings() {
        const warnings = [];
        for (const control of element('groups').querySelectorAll('[data-position]')) {
            const warning = state.warnings?.get(Number(control.dataset.position));
            if (warning && !warning.note)
                warnings.push(warning);
        }
        return warnings;
    }

    // Appended after the errors' links, which the summary lists first.
    function showWarningsInSummary(list) {
        for (const warning of summaryWarnings()) {
            const item = document.createElement('li');
            item.className = 'warning-item';
            item.append(fieldLink(warning.position, warningText(warning)));
            list.append(item);
        }
    }

    function sameRecord(copy) {
        return Boolean(copy) && copy.length === state.record.length && copy.every((byte, i) => byte === state.record[i]);
    }

    // What a save made with warnings confirmed adds to its message.
    function savedWarnings() {
        const count = summaryWarnings().length;
        if (count === 0)
            return '';
        return ` Its network could not work with ${count === 1 ? 'one value' : `${count} values`} (the warning${count === 1 ? '' : 's'} under ${count === 1 ? 'its field' : 'their fields'}).`;
    }

    // True while the save must wait: the summary lists the warnings and one
    // button saves with them.
    function awaitsWarningConfirmation(saveAgain) {
        const count = summaryWarnings().length;
        if (count === 0 || sameRecord(state.warningsConfirmedFor))
            return false;
        showSummary();
        element('warning-confirm')?.remove();
        const confirm = document.createElement('div');
        confirm.id = 'warning-confirm';
        state.warningsAskedFor = new Uint8Array(state.record);
        const question = document.createElement('p');
        question.textContent = `The player would take ${count === 1 ? 'this value' : `these ${count} values`}, but its network could not work with ${count === 1 ? 'it' : 'them'}: it would start out of reach.`;
        const button = document.createElement('button');
        button.type = 'button';
        button.id = 'save-with-warnings';
        button.textContent = `Save with ${count === 1 ? 'this warning' : `these ${count} warnings`}`;
        button.addEventListener('click', () => {
            state.warningsConfirmedFor = new Uint8Array(state.record);
            confirm.remove();
            saveAgain();
        });
        confirm.append(question, button);
        element('error-summary').append(confirm);
        element('save-status').textContent = 'Not saved yet: see the warnings at the top.';
        element('error-summary').focus();
        return true;
    }

    // ---- Saving.

    function offer(bytes, name, type) {
        if (state.lastUrl)
            URL.revokeObjectURL(state.lastUrl);
        state.lastUrl = URL.createObjectURL(new Blob([bytes], { type }));
        const link = document.createElement('a');
        link.href = state.lastUrl;
        link.download = name;
        link.hidden = true;
        document.body.append(link);
        link.click();
        link.remove();
    }

    function refuseWithErrors() {
        state.submitted = true;
        refreshProblems();
        if (allErrors().length === 0)
            return false;
        showSummary();
        element('save-status').textContent = '';
        element('error-summary').focus();
        return true;
    }

    function saveCheck(text, base, record, withoutPasswords) {
        return withBytes(text, (textPointer) => withBytes(base, (basePointer) => withBytes(record, (recordPointer) =>
            takeJson(state.core._settings_save_check(textPointer, text.length, basePointer, recordPointer, withoutPasswords ? 1 : 0)))));
    }

    // The saved file is read again as the player would read it on the record
    // it goes to, and must give every value the form shows, before the page
    // says it is saved.
    function checkedSettingsFile(withoutPasswords) {
        const text = exportText(state.record, withoutPasswords);
        if (!text)
            return { text: null, problem: 'The settings code could not write this record as a settings file.' };
        const checked = saveCheck(text, state.base || blankRecord(), state.record, withoutPasswords);
        if (checked.problem)
            return { text: null, problem: checked.problem };
        return { text };
    }

    function save(withoutPasswords) {
        if (refuseWithErrors() || awaitsWarningConfirmation(() => save(withoutPasswords)))
            return;
        hideSummary();
        const { text, problem } = checkedSettingsFile(withoutPasswords);
        if (!text) {
            element('save-status').textContent = problem;
            return;
        }
        offer(text, 'QuillonSetting.txt', 'text/plain');
        element('save-status').textContent = savedSentence(withoutPasswords) + savedWarnings();
    }

    // What the one save of the settings file wrote: its name, its entries,
    // and what it leaves out.
    function savedSentence(withoutPasswords) {
        const entries = state.layout.entries.length;
        const settings = state.layout.entries.filter((entry) => entry.kind !== 'skipped').length;
        const passwords = state.layout.entries.filter((entry) => entry.secret);
        const written = `${entries} entries (the form's ${settings} settings and ${entries - settings} placeholders)`;
        let sentence = withoutPasswords
            ? `Saved QuillonSetting.txt without passwords, and checked: ${written}, ${passwords.length} of them left out ` +
              `(${passwords.map((entry) => entry.key).join(', ')}), which the player ignores, keeping the WiFi key and passwords it has; it takes every other entry.`
            : `Saved QuillonSetting.txt, and checked: ${written}; the player would take every entry of this file.`;
        if (state.text && state.notTaken > 0) {
            const settings = state.notTaken === 1 ? '1 setting' : `${state.notTaken} settings`;
            sentence += ` It does not carry the values ${state.textName} gives ${settings} that the player would not take from it ` +
                '(listed under the report): it holds the record\'s values there.';
        }
        return sentence;
    }

    function saveRecord() {
        if (refuseWithErrors() || awaitsWarningConfirmation(saveRecord))
            return;
        hideSummary();
        const { text, problem } = checkedSettingsFile(false);
        if (!text) {
            element('save-status').textContent = problem;
            return;
        }
        const record = applyText(text, state.base || blankRecord());
        const tail = state.base ? state.tail : new Uint8Array(0);
        const saved = new Uint8Array(record.length + tail.length);
        saved.set(record);
        saved.set(tail, record.length);
        offer(saved, 'player.settings', 'application/octet-stream');
        element('save-status').textContent = tail.length > 0
            ? `Saved player.settings: the record with the settings file applied, and the ${tail.length.toLocaleString('en')} bytes that followed the settings in the record opened, unchanged.`
            : 'Saved player.settings: the record with the settings file applied.';
    }

    // ---- A fleet from a roster: the fleet check's own report, row by row,
    // and each player's file once every row is right.

    async function openRoster(file) {
        if (tooLarge(file, 'a roster', 'roster-status', 'A roster of a thousand players is about a hundred kilobytes'))
            return;
        const fit = await fileFit(file, state.layout.fileSlots.roster);
        if (!fit.fits) {
            // The report of a roster opened before is not this file's.
            state.fleet = null;
            element('fleet-report').hidden = true;
            element('roster-status').textContent = `${fit.sentence}. Nothing was checked.`;
            return;
        }
        element('roster-status').textContent = '';
        const roster = new Uint8Array(await file.arrayBuffer());
        // The report and the files stay those of the settings as they were
        // when the roster was opened.
        const fleet = { roster, name: file.name, start: new Uint8Array(state.record || blankRecord()) };
        state.fleet = fleet;
        fleet.report = checkRoster(roster, fleet.start);
        // The check and the drawing are two tasks, so that the page answers
        // in between even with the largest roster; a roster opened meanwhile
        // is the one shown.
        await new Promise((resolve) => setTimeout(resolve));
        if (state.fleet !== fleet)
            return;
        showFleet(file.name, fleet.report);
        document.body.dataset.rosters = String(Number(document.body.dataset.rosters || 0) + 1);
    }

    function fleetVerdict(report) {
        const players = `${report.players} player${report.players === 1 ? '' : 's'}`;
        if (report.ready)
            return `${players}, every row right: save each player's settings file below.`;
        if (report.headerRefused)
            return `${players}. Nothing to save: the roster's header has problems; its rows are checked once it is right.`;
        const whose = report.rosterProblems.length > 0 ? 'and the roster itself have problems' : 'have problems';
        return `${players}. Nothing to save: ${report.rowsWithProblems} of ${report.players} rows ${whose}.`;
    }


    // The row's problems, then its notes (values it sets that the player
    // never uses in the mode chosen), which leave the row "ok".
    function rowChecks(row) {
        const cell = document.createElement('td');
        const status = document.createElement('span');
        status.className = 'status';
        status.textContent = row.status;
        cell.append(status);
        const problems = row.more > 0 ? [...row.problems, `and ${row.more} more`] : row.problems;
        const notes = row.moreNotes > 0 ? [...row.notes, `and ${row.moreNotes} more notes`] : row.notes;
        for (const [sentences, className] of [[problems, 'problems'], [notes, 'notes']]) {
            if (sentences.length === 0)
                continue;
            const list = document.createElement('ul');
            list.className = className;
            for (const sentence of sentences) {
                const item = document.createElement('li');
                item.textContent = sentence;
                list.append(item);
            }
            cell.append(list);
        }
        return cell;
    }

    function rowFile(report, row, index) {
        const cell = document.createElement('td');
        if (!report.ready)
            return cell;
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'player-file';
        button.textContent = `Save the file for ${row.name}`;
        button.addEventListener('click', () => savePlayerFile(index, row.folder));
        cell.append(button);
        return cell;
    }

    // A roster of thousands of players is shown a page of rows at a time,
    // and its error summary links the first rows with problems: drawing
    // every row at once would hold the page for seconds.
    const fleetRowsPerPage = 500;
    const fleetLinksShown = 100;

    function fleetErrorLink(text, target, beforeFocus = () => {}) {
        const item = document.createElement('li');
        const link = document.createElement('a');
        link.href = `#${target}`;
        link.textContent = text;
        link.addEventListener('click', (event) => {
            event.preventDefault();
            beforeFocus();
            element(target).focus();
        });
        item.append(link);
        return item;
    }

    function fleetRow(report, row, index) {
        const line = document.createElement('tr');
        line.id = `fleet-row-${index}`;
        line.tabIndex = -1;
        line.className = row.problems.length > 0 ? 'has-problems' : '';
        line.append(textCell(String(row.line)), textCell(row.name), rowChecks(row), rowFile(report, row, index));
        return line;
    }

    // The line above the table that says which players it shows, with a
    // button to each neighbouring page.
    function fleetPages() {
        let pages = document.getElementById('fleet-pages');
        if (!pages) {
            pages = document.createElement('p');
            pages.id = 'fleet-pages';
            document.querySelector('#fleet-report .table-scroll').before(pages);
        }
        return pages;
    }

    function fleetPageButton(report, page) {
        const first = page * fleetRowsPerPage;
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = `Show players ${first + 1} to ${Math.min(report.rows.length, first + fleetRowsPerPage)}`;
        button.addEventListener('click', () => showFleetPage(report, page));
        return button;
    }

    function showFleetPage(report, page) {
        const first = page * fleetRowsPerPage;
        const end = Math.min(report.rows.length, first + fleetRowsPerPage);
        element('fleet-rows').replaceChildren(...report.rows.slice(first, end).map((row, offset) =>
            fleetRow(report, row, first + offset)));
        state.fleet.page = page;
        const pages = fleetPages();
        pages.hidden = report.rows.length <= fleetRowsPerPage;
        const shown = document.createElement('span');
        shown.textContent = `Players ${first + 1} to ${end} of ${report.rows.length}. `;
        pages.replaceChildren(shown);
        if (page > 0)
            pages.append(fleetPageButton(report, page - 1));
        if (page > 0 && end < report.rows.length)
            pages.append(' ');
        if (end < report.rows.length)
            pages.append(fleetPageButton(report, page + 1));
        markScrollers();
    }

    function fleetRowLink(report, row, index) {
        const page = Math.floor(index / fleetRowsPerPage);
        return fleetErrorLink(`Line ${row.line} ${row.name}: ${row.status}`, `fleet-row-${index}`, () => {
            if (state.fleet.page !== page)
                showFleetPage(report, page);
        });
    }

    function showFleet(name, report) {
        element('fleet-name').textContent = name;
        element('fleet-reading').textContent = `, ${report.reading}`;
        const verdict = element('fleet-verdict');
        verdict.textContent = fleetVerdict(report);
        verdict.classList.toggle('has-problems', !report.ready);
        const rosterProblems = element('fleet-roster-problems');
        rosterProblems.replaceChildren(...report.rosterProblems.map((sentence) => {
            const item = document.createElement('li');
            item.textContent = sentence;
            return item;
        }));
        rosterProblems.tabIndex = -1;
        const errors = [];
        if (report.rosterProblems.length > 0)
            errors.push(fleetErrorLink(`The roster itself: ${report.rosterProblems[0]}`, 'fleet-roster-problems'));
        let linked = 0;
        report.rows.forEach((row, index) => {
            if (row.problems.length > 0 && linked++ < fleetLinksShown)
                errors.push(fleetRowLink(report, row, index));
        });
        if (linked > fleetLinksShown) {
            const more = document.createElement('li');
            more.textContent = `and ${linked - fleetLinksShown} more rows with problems, each marked in the table`;
            errors.push(more);
        }
        element('fleet-error-list').replaceChildren(...errors);
        element('fleet-errors').hidden = errors.length === 0;
        element('fleet-status').textContent = '';
        element('fleet-archive').hidden = !report.ready;
        element('fleet-report').hidden = false;
        showFleetPage(report, 0);
    }

    function savePlayerFile(index, name) {
        const bytes = playerFile(state.fleet.roster, state.fleet.start, index);
        if (!bytes) {
            element('fleet-status').textContent = `The settings code could not write the file for ${name}.`;
            return;
        }
        // Named after its player, so that the files of a fleet stay apart in
        // the downloads folder; on the stick it must be QuillonSetting.txt.
        offer(bytes, `${name}-QuillonSetting.txt`, 'text/plain');
        element('fleet-status').textContent = `Saved ${name}-QuillonSetting.txt: rename it QuillonSetting.txt on ${name}'s storage; it goes on that player only.`;
    }

    // One archive with each player's file in a folder named after it, as
    // player_settings fleet writes them; the zip format is fflate's.
    function saveFleetArchive() {
        const written = playerFiles(state.fleet.roster, state.fleet.start);
        if (!written || written.length !== state.fleet.report.rows.length) {
            element('fleet-status').textContent = 'The settings code could not write the players\' files; nothing was saved.';
            return;
        }
        const files = {};
        for (const [index, row] of state.fleet.report.rows.entries())
            files[`${row.folder}/QuillonSetting.txt`] = written[index];
        const name = `${state.fleet.name.replace(/\.csv$/i, '')}-settings.zip`;
        // Stored, not deflated: the files are small and a stick has room, and
        // deflating 10,000 of them held the page for half a minute.
        offer(fflate.zipSync(files, { level: 0 }), name, 'application/zip');
        const count = state.fleet.report.rows.length;
        element('fleet-status').textContent = `Saved ${name}: ${count} folder${count === 1 ? '' : 's'}, one for each player, each holding its QuillonSetting.txt. Copy a player's file to the top of its stick.`;
    }

    // ---- The next start: what the player will do with the file the form
    // saves, on the record opened (or a blank one), from the dry run of the
    // player's own start-up code.

    function nextStartOf(record, text) {
        const call = (recordPointer, textPointer, length) =>
            takeJson(state.core._settings_next_start(recordPointer, textPointer, length, 0));
        const withText = (recordPointer) => text
            ? withBytes(text, (textPointer) => call(recordPointer, textPointer, text.length))
            : call(recordPointer, 0, 0);
        return record ? withBytes(record, withText) : withText(0);
    }

    // A path breaks only after a slash on a narrow screen: the text goes in
    // with a break opportunity after each one. In a command, where a browser
    // would also break after the hyphen of an option, each short word between
    // blanks and slashes is kept whole; a longer one (a long value) may
    // still break so that it fits a phone's line.
    function withPathBreaks(target, text, keepWords = false) {
        target.replaceChildren();
        let wordStarts = true;
        for (const piece of text.split(/(\s+|\/)/)) {
            if (!piece)
                continue;
            const startsWord = wordStarts;
            wordStarts = /\s/.test(piece);
            if (piece === '/') {
                // Not after a path's first slash: "/" alone ends no line.
                target.append('/');
                if (!startsWord)
                    target.append(document.createElement('wbr'));
            } else if (keepWords && !wordStarts && piece.length <= 20) {
                const word = document.createElement('span');
                word.className = 'unbroken';
                word.textContent = piece;
                target.append(word);
            } else {
                target.append(piece);
            }
        }
    }

    // The start's warnings and notes, as check words them. A value typed
    // and refused never reached the settings: a warning about that field
    // speaks of the value the player keeps, and says so first.
    function fillWarnings(list, warnings) {
        list.replaceChildren();
        for (const warning of warnings) {
            const item = document.createElement('li');
            item.className = warning.note ? 'step-note' : 'step-warning';
            withPathBreaks(item, warning.text);
            if (state.refused.has(warning.position)) {
                const kept = document.createElement('strong');
                kept.className = 'kept-value';
                kept.textContent = 'About the value the settings keep, not the one typed, which was refused: ';
                item.prepend(kept);
            }
            list.append(item);
        }
    }

    // The settings whose typed value was refused, named, or ''.
    function refusedValues() {
        const names = [...state.refused.keys()].sort((a, b) => a - b)
            .map((position) => state.layout.entries[position - 1])
            .map((entry) => `${entry.label} ${entry.key}`);
        if (names.length === 0)
            return '';
        const values = names.length === 1 ? 'value' : 'values';
        const one = names.length === 1;
        return `The ${values} typed for ${names.join(', ')} ${one ? 'was' : 'were'} refused (see the error under ` +
            `${one ? 'its field' : 'their fields'}): the settings keep the last ${one ? 'value that field' : 'values those fields'} took, ` +
            `and this start, its warnings included, is about ${one ? 'that value' : 'those values'}, not what was typed.`;
    }

    function showNextStartWarnings(start) {
        const notes = start.warnings.length - start.warningCount;
        const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;
        element('next-start-warnings-heading').textContent =
            `Network warnings: ${plural(start.warningCount, 'warning')} and ${plural(notes, 'note')}`;
        fillWarnings(element('next-start-warning-list'), start.warnings);
        element('next-start-warnings').hidden = start.warnings.length === 0;
    }

    function showNextStart() {
        const text = exportText(state.record, false);
        const start = text ? nextStartOf(state.base, text) : nextStartOf(state.record, null);
        element('next-start-source').textContent = text
            ? (state.base
                ? 'With the settings file this form saves, on the record opened.'
                : 'With the settings file this form saves, on a stored record whose values are not known here, taken as blank. A player that holds no record at all fails the save and keeps both files on the stick (player_settings next-start --no-record shows that start).')
            : 'The form holds a value no settings file can carry: shown is a start with the settings as the form holds them, without a settings file.';
        element('next-start-refused').textContent = refusedValues();
        element('next-start-refused').hidden = state.refused.size === 0;
        const steps = element('next-start-steps');
        steps.replaceChildren();
        for (const step of start.steps) {
            const item = document.createElement('li');
            const sentence = document.createElement('span');
            sentence.className = 'step-sentence';
            withPathBreaks(sentence, `${step.sentence}.`);
            const command = document.createElement('div');
            command.className = 'step-command';
            const word = document.createElement('span');
            word.className = 'step-word';
            word.textContent = step.word;
            const what = document.createElement('code');
            withPathBreaks(what, step.text, true);
            command.append(word, what);
            item.append(sentence, command);
            if (step.warnings.length > 0) {
                const warnings = document.createElement('ul');
                warnings.className = 'next-start-warnings';
                fillWarnings(warnings, step.warnings);
                item.append(warnings);
            }
            steps.append(item);
        }
        element('next-start-resolver').textContent = start.resolverWritten ? start.resolverFile : 'Not written.';
        withPathBreaks(element('next-start-record'), start.record);
        const changes = element('next-start-record-changes');
        changes.replaceChildren();
        for (const change of start.recordChanges) {
            const item = document.createElement('li');
            const key = document.createElement('code');
            key.textContent = change.key;
            const value = document.createElement('span');
            withPathBreaks(value, ` ${change.value}`, true);
            item.append(key, value);
            changes.append(item);
        }
        withPathBreaks(element('next-start-stick'), start.stick);
        withPathBreaks(element('next-start-network'), start.network);
        withPathBreaks(element('next-start-time'), start.time);
        withPathBreaks(element('next-start-exit'), start.exit);
        showNextStartWarnings(start);
        element('next-start-section').hidden = false;
    }

    // ---- Start.

    function dropFiles(zone, open) {
        zone.addEventListener('dragover', (event) => {
            event.preventDefault();
            zone.classList.add('dragging');
        });
        zone.addEventListener('dragleave', () => zone.classList.remove('dragging'));
        zone.addEventListener('drop', (event) => {
            event.preventDefault();
            zone.classList.remove('dragging');
            const files = [...event.dataTransfer.files];
            if (files.length > 0)
                open(files);
        });
    }

    function wire() {
        element('open-button').addEventListener('click', () => element('open-file').click());
        element('open-file').addEventListener('change', (event) => {
            const files = [...event.target.files];
            if (files.length > 0)
                openFiles(files).catch(showFailure);
            event.target.value = '';
        });
        element('close-text').addEventListener('click', closeText);
        for (const [link, target] of [['to-settings', 'settings-heading'], ['to-save', 'save']])
            element(link).addEventListener('click', (event) => {
                event.preventDefault();
                element(target).scrollIntoView();
                element(target).focus();
            });
        element('empty-record').addEventListener('click', () => {
            state.base = null;
            state.text = null;
            state.fromFile = false;
            state.tail = new Uint8Array(0);
            state.record = blankRecord();
            element('opened').textContent = 'Started from an empty record: every setting needs a value before the file can be saved.';
            element('report-section').hidden = true;
            showForm();
        });
        dropFiles(element('drop-zone'), (files) => openFiles(files).catch(showFailure));
        // Enter in a field submits a form; here it must neither save nor
        // download: the save is the button's alone.
        element('settings').addEventListener('submit', (event) => event.preventDefault());
        element('save').addEventListener('click', () => save(false));
        element('save-shared').addEventListener('click', () => save(true));
        element('save-record').addEventListener('click', saveRecord);
        element('roster-button').addEventListener('click', () => element('roster-file').click());
        element('roster-file').addEventListener('change', (event) => {
            const file = event.target.files[0];
            if (file)
                openRoster(file).catch(showFailure);
            event.target.value = '';
        });
        element('fleet-archive').addEventListener('click', saveFleetArchive);
        element('notices').addEventListener('toggle', showNotices);
        dropFiles(element('roster-drop'), (files) => openRoster(files[0]).catch(showFailure));
    }

    // Raw deflate, base64, in an inert script element (see inline_page.mjs).
    function deflatedBytes(id) {
        return Uint8Array.from(atob(element(id).textContent.trim()), (c) => c.charCodeAt(0));
    }

    // The licence texts are inflated when the About's list is first opened:
    // none of that work delays the page's start.
    function showNotices() {
        const list = element('notice-texts');
        if (!element('notices').open || list.childElementCount > 0)
            return;
        const notices = JSON.parse(fflate.strFromU8(fflate.inflateSync(deflatedBytes('notices-deflated'))));
        for (const notice of notices) {
            const heading = document.createElement('h3');
            heading.textContent = notice.title;
            const text = document.createElement('pre');
            text.className = 'notice-text';
            text.textContent = notice.text;
            list.append(heading, text);
        }
    }

    function showFailure(error) {
        element('opened').textContent = `The page could not do that: ${error.message}`;
    }

    async function start() {
        const binary = fflate.inflateSync(deflatedBytes('settings-core-wasm'));
        state.core = await createSettingsCore({ wasmBinary: binary });
        state.layout = takeJson(state.core._settings_entries());
        buildForm();
        wire();
        window.addEventListener('resize', markScrollers);
        document.body.dataset.ready = 'true';
        performance.mark('settings-ready');
    }

    start().catch(showFailure);
})();

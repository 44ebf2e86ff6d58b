// The fleet page: markers on the map and rows in the table from /api/pojazdy, refreshed every
// 10 s (?odswiez=<ms> sets another interval); a click on a marker or a row shows the vehicle's
// fields and today's route. Everything a unit sent is put in as text (textContent, or a DOM node
// for Leaflet), never as HTML.
'use strict';

// Polish plural: 1 pozycja, 2–4 pozycje (but 12–14 pozycji), otherwise pozycji.
function positionsWord(count) {
  if (count === 1) {
    return 'pozycja';
  }
  const tens = count % 100;
  const units = count % 10;
  return units >= 2 && units <= 4 && (tens < 12 || tens > 14) ? 'pozycje' : 'pozycji';
}

(function () {
  const body = document.body;
  const query = new URLSearchParams(window.location.search);
  const refreshMs = Math.max(200, Number(query.get('odswiez')) || 10000);

  const columns = Array.from(document.querySelectorAll('#pojazdy th[data-pole]'));
  const tbody = document.querySelector('#pojazdy tbody');
  const filter = document.getElementById('filtr');
  const refreshed = document.getElementById('odswiezono');
  const details = document.getElementById('szczegoly');

  let vehicles = [];
  let sort = { pole: 'nazwa', descending: false };
  let selected = null;
  let firstView = true;
  const markers = new Map();
  const map = createMap();
  let route = null;

  function stateColour(state) {
    const dot = document.querySelector('.legenda .stan-' + state);
    return dot ? getComputedStyle(dot).backgroundColor : '#555';
  }

  function tileAttribution(template) {
    const link = document.createElement('a');
    link.href = template.replace(/\{[^}]*\}/g, 'x');
    if (/(^|\.)openstreetmap\.org$/.test(link.hostname)) {
      return '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors';
    }
    const text = document.createElement('span');
    text.textContent = link.hostname;
    return text.innerHTML;  // the operator's tile host, escaped
  }

  function createMap() {
    const element = document.getElementById('mapa');
    if (typeof L === 'undefined') {
      element.textContent = 'Mapa niedostępna: brak biblioteki Leaflet.';
      return null;
    }
    const created = L.map(element).setView([52.1, 19.4], 6);
    const template = body.dataset.kafelki;
    if (template) {
      L.tileLayer(template, { maxZoom: 19, attribution: tileAttribution(template) }).addTo(created);
    }
    return created;
  }

  function cellText(value) {
    if (value === null || value === undefined) {
      return '';
    }
    if (typeof value === 'boolean') {
      return value ? 'On' : 'Off';
    }
    return String(value);
  }

  function compare(a, b) {
    if (a === b) {
      return 0;
    }
    if (a === null || a === undefined) {
      return -1;
    }
    if (b === null || b === undefined) {
      return 1;
    }
    if (typeof a === 'number' && typeof b === 'number') {
      return a - b;
    }
    return cellText(a).localeCompare(cellText(b), 'pl', { numeric: true });
  }

  function matchesFilter(vehicle) {
    const needle = filter.value.trim().toLocaleLowerCase('pl');
    if (!needle) {
      return true;
    }
    return columns.some((th) =>
      cellText(vehicle.properties[th.dataset.pole]).toLocaleLowerCase('pl').includes(needle));
  }

  function renderTable() {
    const shown = vehicles.filter(matchesFilter);
    shown.sort((a, b) => {
      const order = compare(a.properties[sort.pole], b.properties[sort.pole]);
      return sort.descending ? -order : order;
    });
    const rows = document.createDocumentFragment();
    for (const vehicle of shown) {
      const row = document.createElement('tr');
      row.dataset.nazwa = vehicle.properties.nazwa;
      row.classList.toggle('wybrany', vehicle.properties.nazwa === selected);
      for (const th of columns) {
        const cell = document.createElement('td');
        cell.textContent = cellText(vehicle.properties[th.dataset.pole]);
        row.appendChild(cell);
      }
      rows.appendChild(row);
    }
    tbody.replaceChildren(rows);
    for (const th of columns) {
      th.classList.toggle('rosnaco', th.dataset.pole === sort.pole && !sort.descending);
      th.classList.toggle('malejaco', th.dataset.pole === sort.pole && sort.descending);
    }
  }

  function label(text) {
    const span = document.createElement('span');
    span.textContent = text;
    return span;
  }

  function updateMarkers() {
    if (!map) {
      return;
    }
    const seen = new Set();
    for (const vehicle of vehicles) {
      const name = vehicle.properties.nazwa;
      if (!vehicle.geometry) {
        continue;
      }
      seen.add(name);
      const [lon, lat] = vehicle.geometry.coordinates;
      const colour = stateColour(vehicle.properties.stan);
      let marker = markers.get(name);
      if (!marker) {
        marker = L.circleMarker([lat, lon], { radius: 8, weight: 2, fillOpacity: 0.9,
                                              className: 'pojazd' });
        marker.bindTooltip(label(name), { permanent: true, direction: 'right', offset: [8, 0],
                                          className: 'etykieta' });
        marker.on('click', () => select(name));
        marker.addTo(map);
        markers.set(name, marker);
      } else {
        marker.setLatLng([lat, lon]);
      }
      marker.setStyle({ color: '#fff', fillColor: colour });
      const element = marker.getElement();
      if (element) {
        element.dataset.nazwa = name;
        element.dataset.stan = vehicle.properties.stan;
      }
    }
    for (const [name, marker] of markers) {
      if (!seen.has(name)) {
        marker.remove();
        markers.delete(name);
      }
    }
    if (firstView && markers.size > 0) {
      firstView = false;
      map.fitBounds(L.featureGroup(Array.from(markers.values())).getBounds(),
                    { padding: [40, 40], maxZoom: 14 });
    }
  }

  function showDetails(vehicle) {
    details.hidden = false;
    document.getElementById('szczegoly-nazwa').textContent = vehicle.properties.nazwa;
    const list = document.createDocumentFragment();
    for (const th of columns) {
      const term = document.createElement('dt');
      term.textContent = th.textContent;
      const value = document.createElement('dd');
      value.textContent = cellText(vehicle.properties[th.dataset.pole]);
      list.append(term, value);
    }
    document.getElementById('szczegoly-pola').replaceChildren(list);
  }

  async function showRoute(name) {
    const parameters = new URLSearchParams({ pojazd: name });
    document.getElementById('trasa-gpx').href = '/api/historia.gpx?' + parameters;
    const text = document.getElementById('trasa');
    text.textContent = 'Trasa z dzisiaj: wczytywanie…';
    const answer = await fetch('/api/historia?' + parameters, { cache: 'no-store' });
    if (name !== selected) {
      return;
    }
    if (!answer.ok) {
      text.textContent = 'Trasa z dzisiaj: niedostępna.';
      return;
    }
    const collection = await answer.json();
    const points = collection.features.filter((f) => f.geometry.type === 'Point').length;
    text.textContent = points ? 'Trasa z dzisiaj: ' + points + ' ' + positionsWord(points) + '.'
                              : 'Trasa z dzisiaj: brak pozycji w historii.';
    if (route) {
      route.remove();
      route = null;
    }
    if (map) {
      route = L.geoJSON(collection, {
        filter: (f) => f.geometry.type === 'LineString',
        style: { className: 'trasa', weight: 4, opacity: 0.8 },
      }).addTo(map);
    }
  }

  function select(name) {
    selected = name;
    const vehicle = vehicles.find((v) => v.properties.nazwa === name);
    if (!vehicle) {
      return;
    }
    renderTable();
    showDetails(vehicle);
    const marker = markers.get(name);
    if (marker && map) {
      map.panTo(marker.getLatLng());
    }
    showRoute(name).catch(() => {
      document.getElementById('trasa').textContent = 'Trasa z dzisiaj: niedostępna.';
    });
  }

  async function refresh() {
    try {
      const answer = await fetch('/api/pojazdy', { cache: 'no-store' });
      if (answer.status === 401) {
        window.location.assign('/logowanie');
        return;
      }
      if (!answer.ok) {
        throw new Error(String(answer.status));
      }
      vehicles = (await answer.json()).features;
      renderTable();
      updateMarkers();
      const vehicle = vehicles.find((v) => v.properties.nazwa === selected);
      if (vehicle) {
        showDetails(vehicle);
      }
      refreshed.textContent = 'Odświeżono ' + new Date().toLocaleTimeString('pl-PL');
      body.dataset.odswiezenia = String(Number(body.dataset.odswiezenia || 0) + 1);
    } catch (error) {
      refreshed.textContent = 'Brak połączenia z serwerem (' + error.message + ')';
    }
  }

  for (const th of columns) {
    th.tabIndex = 0;
    const sortBy = () => {
      sort = { pole: th.dataset.pole, descending: sort.pole === th.dataset.pole && !sort.descending };
      renderTable();
    };
    th.addEventListener('click', sortBy);
    th.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        sortBy();
      }
    });
  }
  filter.addEventListener('input', renderTable);
  tbody.addEventListener('click', (event) => {
    const row = event.target.closest('tr');
    if (row) {
      select(row.dataset.nazwa);
    }
  });

  refresh();
  window.setInterval(refresh, refreshMs);
})();

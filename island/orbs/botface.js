// Draws a bot's face as SVG. Called as botFace(id, avatar, size): `id` the bot's identifier, `avatar`
// {shape, hue} or null, `size` the side to draw for. Every feature comes from a hash of the id and from
// the avatar's two values; none of the given text is ever written into the picture.
"use strict";

function hashOf(text) {
    // FNV-1a over the UTF-16 code units, as an unsigned 32-bit number.
    var h = 0x811c9dc5;
    for (var i = 0; i < text.length; i++) {
        h ^= text.charCodeAt(i);
        h = Math.imul(h, 0x01000193) >>> 0;
    }
    return h >>> 0;
}

// A small deterministic sequence of numbers in [0, 1) from one seed.
function sequence(seed) {
    var state = seed >>> 0;
    return function () {
        state = (Math.imul(state ^ (state >>> 15), 0x2c1b3c6d) + 0x6d2b79f5) >>> 0;
        state = (state ^ (state >>> 12)) >>> 0;
        return (state % 100000) / 100000;
    };
}

var SHAPES = ["circle", "squircle", "hexagon", "blob", "drop", "diamond"];
var ALIASES = {round: "circle", square: "squircle", hex: "hexagon", leaf: "drop", gem: "diamond"};

function shapeNamed(name, random) {
    if (typeof name === "string") {
        var key = name.toLowerCase();
        if (ALIASES.hasOwnProperty(key)) return ALIASES[key];
        if (SHAPES.indexOf(key) >= 0) return key;
    }
    return SHAPES[Math.floor(random() * SHAPES.length)];
}

// Hues in 0 ... 1 are a fraction of a turn; anything else is degrees.
function hueOf(value, random) {
    if (typeof value !== "number" || !isFinite(value)) return Math.floor(random() * 360);
    var degrees = value >= 0 && value <= 1 ? value * 360 : value;
    return ((degrees % 360) + 360) % 360;
}

function number(v) {
    return (Math.round(v * 100) / 100).toString();
}

// A colour of hue h (degrees), saturation s and lightness l (percent), as #rrggbb.
function hsl(h, s, l) {
    s /= 100;
    l /= 100;
    var k = function (n) { return (n + h / 30) % 12; };
    var a = s * Math.min(l, 1 - l);
    var channel = function (n) {
        var v = l - a * Math.max(-1, Math.min(k(n) - 3, 9 - k(n), 1));
        var text = Math.round(v * 255).toString(16);
        return text.length < 2 ? "0" + text : text;
    };
    return "#" + channel(0) + channel(8) + channel(4);
}

function polygon(cx, cy, r, sides, turn) {
    var points = [];
    for (var i = 0; i < sides; i++) {
        var a = turn + (i * 2 * Math.PI) / sides;
        points.push(number(cx + r * Math.cos(a)) + "," + number(cy + r * Math.sin(a)));
    }
    return '<polygon points="' + points.join(" ") + '"';
}

function headPath(shape, s, random) {
    var c = s / 2;
    var r = s * 0.42;
    switch (shape) {
        case "squircle":
            var k = r * 0.42;
            return '<rect x="' + number(c - r) + '" y="' + number(c - r) + '" width="' + number(2 * r) +
                   '" height="' + number(2 * r) + '" rx="' + number(k) + '"';
        case "hexagon":
            return polygon(c, c, r * 1.08, 6, Math.PI / 6);
        case "diamond":
            return polygon(c, c, r * 1.18, 4, 0) + ' stroke-linejoin="round"';
        case "drop":
            return '<path d="M ' + number(c) + " " + number(c - r * 1.05) + " C " + number(c + r * 0.5) + " " +
                   number(c - r * 0.5) + " " + number(c + r) + " " + number(c) + " " + number(c + r) + " " +
                   number(c + r * 0.35) + " A " + number(r) + " " + number(r * 0.72) + " 0 0 1 " + number(c - r) +
                   " " + number(c + r * 0.35) + " C " + number(c - r) + " " + number(c) + " " +
                   number(c - r * 0.5) + " " + number(c - r * 0.5) + " " + number(c) + " " +
                   number(c - r * 1.05) + ' Z"';
        case "blob":
            var parts = [];
            var n = 7;
            var radii = [];
            for (var i = 0; i < n; i++) radii.push(r * (0.9 + 0.16 * random()));
            for (var j = 0; j <= n; j++) {
                var a = (j * 2 * Math.PI) / n - Math.PI / 2;
                var rr = radii[j % n];
                var x = c + rr * Math.cos(a), y = c + rr * Math.sin(a);
                if (j === 0) {
                    parts.push("M " + number(x) + " " + number(y));
                } else {
                    var m = a - Math.PI / n;
                    var rm = (radii[j % n] + radii[j - 1]) / 2 * 1.12;
                    parts.push("Q " + number(c + rm * Math.cos(m)) + " " + number(c + rm * Math.sin(m)) + " " +
                               number(x) + " " + number(y));
                }
            }
            return '<path d="' + parts.join(" ") + ' Z"';
        default:
            return '<circle cx="' + number(c) + '" cy="' + number(c) + '" r="' + number(r) + '"';
    }
}

function botFace(id, avatar, size) {
    var s = typeof size === "number" && size > 0 ? size : 64;
    var random = sequence(hashOf(typeof id === "string" ? id : ""));
    var shape = shapeNamed(avatar ? avatar.shape : null, random);
    var hue = hueOf(avatar ? avatar.hue : null, random);
    var c = s / 2;

    var eyeGap = s * (0.13 + 0.05 * random());
    var eyeY = c - s * (0.02 + 0.05 * random());
    var eyeR = s * (0.065 + 0.03 * random());
    var look = (random() - 0.5) * eyeR * 0.6;
    var blink = random() < 0.18;  // some bots wink
    var smile = random();
    var mouthY = c + s * (0.14 + 0.04 * random());
    var mouthW = s * (0.1 + 0.08 * random());
    var antenna = random() < 0.5;

    var svg = [];
    svg.push('<svg xmlns="http://www.w3.org/2000/svg" width="' + s + '" height="' + s + '" viewBox="0 0 ' + s +
             " " + s + '">');
    svg.push("<defs>");
    svg.push('<linearGradient id="skin" x1="0" y1="0" x2="0" y2="1">' + '<stop offset="0" stop-color="' +
             hsl(hue, 85, 72) + '"/>' + '<stop offset="1" stop-color="' + hsl((hue + 18) % 360, 75, 48) +
             '"/></linearGradient>');
    svg.push('<radialGradient id="shine" cx="0.35" cy="0.25" r="0.5">' +
             '<stop offset="0" stop-color="#ffffff" stop-opacity="0.55"/>' +
             '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>');
    svg.push("</defs>");

    // A bot with an antenna is drawn a little smaller and lower, so the antenna fits.
    svg.push(antenna ? '<g transform="translate(' + number(c) + " " + number(c + s * 0.05) + ') scale(0.9) translate(' +
                           number(-c) + " " + number(-c) + ')">'
                     : "<g>");
    if (antenna) {
        var top = c - s * 0.42;
        svg.push('<line x1="' + number(c) + '" y1="' + number(top) + '" x2="' + number(c + s * 0.04) + '" y2="' +
                 number(top - s * 0.07) + '" stroke="' + hsl(hue, 60, 40) + '" stroke-width="' + number(s * 0.03) +
                 '" stroke-linecap="round"/>');
        svg.push('<circle cx="' + number(c + s * 0.04) + '" cy="' + number(top - s * 0.075) + '" r="' +
                 number(s * 0.035) + '" fill="' + hsl((hue + 180) % 360, 90, 65) + '"/>');
    }
    var head = headPath(shape, s, random);
    svg.push(head + ' fill="url(#skin)"/>');
    svg.push(head + ' fill="url(#shine)"/>');

    // Cheeks.
    var cheekY = mouthY - s * 0.03;
    svg.push('<ellipse cx="' + number(c - eyeGap - s * 0.05) + '" cy="' + number(cheekY) + '" rx="' +
             number(s * 0.06) + '" ry="' + number(s * 0.035) + '" fill="' + hsl((hue + 330) % 360, 90, 70) +
             '" fill-opacity="0.55"/>');
    svg.push('<ellipse cx="' + number(c + eyeGap + s * 0.05) + '" cy="' + number(cheekY) + '" rx="' +
             number(s * 0.06) + '" ry="' + number(s * 0.035) + '" fill="' + hsl((hue + 330) % 360, 90, 70) +
             '" fill-opacity="0.55"/>');

    // Eyes: white with a dark pupil looking a little aside; or one of them winking.
    var ink = hsl(hue, 45, 16);
    for (var side = -1; side <= 1; side += 2) {
        var ex = c + side * eyeGap;
        if (blink && side === 1) {
            svg.push('<path d="M ' + number(ex - eyeR) + " " + number(eyeY) + " Q " + number(ex) + " " +
                     number(eyeY - eyeR) + " " + number(ex + eyeR) + " " + number(eyeY) + '" stroke="' + ink +
                     '" stroke-width="' + number(s * 0.03) + '" fill="none" stroke-linecap="round"/>');
            continue;
        }
        svg.push('<ellipse cx="' + number(ex) + '" cy="' + number(eyeY) + '" rx="' + number(eyeR) + '" ry="' +
                 number(eyeR * 1.18) + '" fill="#ffffff"/>');
        svg.push('<circle cx="' + number(ex + look) + '" cy="' + number(eyeY + eyeR * 0.12) + '" r="' +
                 number(eyeR * 0.58) + '" fill="' + ink + '"/>');
        svg.push('<circle cx="' + number(ex + look - eyeR * 0.2) + '" cy="' + number(eyeY - eyeR * 0.15) +
                 '" r="' + number(eyeR * 0.18) + '" fill="#ffffff"/>');
    }

    // Mouth: a smile, an open grin or a small "o".
    if (smile < 0.55) {
        svg.push('<path d="M ' + number(c - mouthW) + " " + number(mouthY) + " Q " + number(c) + " " +
                 number(mouthY + mouthW * 0.9) + " " + number(c + mouthW) + " " + number(mouthY) + '" stroke="' +
                 ink + '" stroke-width="' + number(s * 0.032) + '" fill="none" stroke-linecap="round"/>');
    } else if (smile < 0.85) {
        svg.push('<path d="M ' + number(c - mouthW) + " " + number(mouthY) + " Q " + number(c) + " " +
                 number(mouthY + mouthW * 1.3) + " " + number(c + mouthW) + " " + number(mouthY) + ' Z" fill="' +
                 ink + '"/>');
    } else {
        svg.push('<ellipse cx="' + number(c) + '" cy="' + number(mouthY + s * 0.02) + '" rx="' +
                 number(s * 0.04) + '" ry="' + number(s * 0.05) + '" fill="' + ink + '"/>');
    }
    svg.push("</g></svg>");
    return svg.join("");
}

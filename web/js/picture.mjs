// The picture on the canvas: the screen the viewer's adapter shows, in its
// palette, with the blinking halves changing at the adapter's rate.
import { SCREEN_WIDTH, SCREEN_HEIGHT, screen, palette, hasBlinkingCells, blinkPhaseAt, msUntilBlinkChange }
  from './module.mjs';

export function makePicture(canvas, instance) {
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(SCREEN_WIDTH, SCREEN_HEIGHT);
  return {
    context, instance, image,
    colours: rgbaColours(palette(instance)),
    phase: 0,
    blinkTimer: 0,
    frameRequest: 0,
  };
}

// Each colour as the four bytes of an image pixel, read as one number.
function rgbaColours(colours) {
  const rgba = new Uint32Array(colours.length);
  const bytes = new Uint8Array(rgba.buffer);
  colours.forEach(([r, g, b], i) => bytes.set([r, g, b, 255], 4 * i));
  return rgba;
}

// Fills an image with the colour of each screen pixel, each `scale` times
// wide and high.
export function fillImage(image, indices, colours, scale) {
  const pixels = new Uint32Array(image.data.buffer);
  const width = SCREEN_WIDTH * scale;
  for (let y = 0; y < SCREEN_HEIGHT; y++) {
    for (let dy = 0; dy < scale; dy++) {
      let at = (y * scale + dy) * width;
      for (let x = 0; x < SCREEN_WIDTH; x++) {
        const colour = colours[indices[y * SCREEN_WIDTH + x]];
        for (let dx = 0; dx < scale; dx++) pixels[at++] = colour;
      }
    }
  }
}

// Paints the screen as the adapter shows it now.
export function paint(picture) {
  cancelAnimationFrame(picture.frameRequest);
  picture.frameRequest = 0;
  picture.phase = blinkPhaseAt(picture.instance, performance.now());
  fillImage(picture.image, screen(picture.instance, picture.phase), picture.colours, 1);
  picture.context.putImageData(picture.image, 0, 0);
  keepBlinking(picture);
}

// Paints at the display's next frame: rows that come faster than frames are
// shown together.
export function paintSoon(picture) {
  if (!picture.frameRequest) picture.frameRequest = requestAnimationFrame(() => paint(picture));
}

// While cells blink, the canvas is painted anew at every change of phase.
function keepBlinking(picture) {
  const blinking = hasBlinkingCells(picture.instance);
  if (!blinking) {
    clearTimeout(picture.blinkTimer);
    picture.blinkTimer = 0;
  } else if (!picture.blinkTimer) {
    const wait = msUntilBlinkChange(picture.instance, performance.now());
    picture.blinkTimer = setTimeout(() => {
      picture.blinkTimer = 0;
      paint(picture);
    }, wait + 1);
  }
}

// The picture as PNG, each pixel scale x scale, blinking halves in their own
// colour: the picture mosview --png writes.
export function pngBlob(picture, scale) {
  const canvas = document.createElement('canvas');
  canvas.width = SCREEN_WIDTH * scale;
  canvas.height = SCREEN_HEIGHT * scale;
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(canvas.width, canvas.height);
  fillImage(image, screen(picture.instance, 0), picture.colours, scale);
  context.putImageData(image, 0, 0);
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
}

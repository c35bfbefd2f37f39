// The share of the page's main thread spent in tasks over `ms` of the
// running demo (DevTools TaskDuration over the time passed), in per cent.
export async function mainThreadBusyPercent(page, ms = 5000) {
  const cdp = await page.createCDPSession();
  await cdp.send("Performance.enable");
  const metric = async (name) =>
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === name).value;
  const [task0, t0] = [await metric("TaskDuration"), await metric("Timestamp")];
  await page.evaluate((wait) => new Promise((r) => setTimeout(r, wait)), ms);
  const [task1, t1] = [await metric("TaskDuration"), await metric("Timestamp")];
  return (100 * (task1 - task0)) / (t1 - t0);
}

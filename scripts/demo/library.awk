# Rows of the demo LIBRARY catalog: n generated books, the same on every run
# (a fixed seed). Usage: awk -v n=2000 -f library.awk
BEGIN {
  split("Silent Hidden Northern Winter Golden Broken Distant Quiet Burning Forgotten Last Secret Wild Crimson Lost Bright", adj, " ")
  split("River Garden Harbour Mountain Island Forest Valley Lantern Orchard Meadow Tide Bridge Station Kingdom Field Compass", noun, " ")
  split("Abbott Baker Carver Dalton Ellis Fischer Grant Hughes Ingram Jensen Keller Lowe Marsh Novak Olsen Price Quinn Reyes Stone Turner", sur, " ")
  split("A. B. C. D. E. F. G. H. J. K. L. M. N. P. R. S. T.", ini, " ")
  split("Fiction History Travel Science Poetry Nature Biography Art", subj, " ")
  seed = 20261214
  for (i = 1; i <= n; i++) {
    t = adj[r(16)] " " noun[r(16)]
    if (r(4) == 1) t = "The " t
    if (r(5) == 1) t = t " " (r(9) + 1)
    a = sur[r(20)] ", " ini[r(17)]
    s = subj[r(8)]
    y = 1850 + r(175)
    shelf = sprintf("%c-%02d", 64 + r(8), r(40))
    p = sprintf("%d.%02d", 3 + r(40), (r(20) - 1) * 5)
    printf "%s|%s|%s|%d|%s|%s\n", t, a, s, y, shelf, p
  }
}
function r(k) { seed = (seed * 1103515245 + 12345) % 2147483648; return int(seed / 65536) % k + 1 }
